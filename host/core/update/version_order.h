#pragma once
#include <optional>
#include <string_view>

namespace vemora {

// Orders two release versions: dotted numbers ("0.7.0", a leading "v" allowed, missing parts
// counting 0), optionally followed by "-" and dot-separated pre-release identifiers, which rank
// below the plain release; "+" build metadata is ignored. Answers <0, 0 or >0, or nothing when
// either text is not such a version.
std::optional<int> compare_versions(std::string_view a, std::string_view b);

// Whether the text is a version compare_versions understands.
bool is_version(std::string_view text);

}  // namespace vemora
