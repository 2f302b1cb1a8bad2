#pragma once
#include <filesystem>
#include <string>

namespace vemora {

// A path that cannot be examined counts as missing: the install then names the file it lacks.
inline bool file_exists(const std::string& path) {
  std::error_code ignored;
  return std::filesystem::exists(path, ignored);
}

}  // namespace vemora
