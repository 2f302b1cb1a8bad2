#pragma once
#include <string>
#include <string_view>

namespace vemora {

// The longest file name Linux file systems take, in bytes.
inline constexpr std::size_t k_max_file_name_bytes = 255;

// A name the page suggested for a download, made safe to create inside one folder: only the last
// path component ("/" and "\" both count), control characters (NUL included) replaced by "_",
// surrounding spaces dropped, invalid UTF-8 replaced, at most `k_max_file_name_bytes`. A name
// that is empty or "." or ".." after that becomes "download".
std::string safe_download_name(std::string_view suggested);

// `name` with " (n)" before its extension ("a.csv" -> "a (2).csv"); `n` 0 gives the name itself.
// The stem is shortened, never the number, so that the result stays a valid file name.
std::string numbered_download_name(const std::string& name, unsigned n);

}  // namespace vemora
