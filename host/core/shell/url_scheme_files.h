#pragma once
#include <string>
#include <string_view>

namespace vemora {

// One argument of a desktop entry's Exec line: quoted, with the quoting rule's escapes and then
// the string escapes, so that any path survives (a literal "\" becomes four backslashes).
std::string desktop_exec_argument(std::string_view argument);

// The desktop entry that opens links of `scheme` with the program at `executable`.
std::string url_handler_desktop_entry(std::string_view product_name, std::string_view executable,
                                      std::string_view scheme);

// `mimeapps` (the text of a mimeapps.list, maybe empty) with "x-scheme-handler/{scheme}" set to
// `desktop_file` under [Default Applications]; every other line stays as it was.
std::string merge_scheme_default(std::string_view mimeapps, std::string_view scheme, std::string_view desktop_file);

}  // namespace vemora
