#pragma once
#include <string>

namespace vemora {

enum class BaseDirectory {
  Home, Download, Document, Desktop, Temp, AppData, AppConfig, AppCache, AppLocalData, Picture, Audio, Video
};

// The file system's paths as the platform spells and cleans them.
class StandardPaths {
 public:
  virtual ~StandardPaths() = default;
  virtual std::string location(BaseDirectory directory) = 0;
  // `path` below `base`, or `path` itself when it is absolute.
  virtual std::string below(const std::string& base, const std::string& path) = 0;
  // Without "." and ".." segments and doubled or trailing separators.
  virtual std::string clean(const std::string& path) = 0;
  // Relative paths against the working directory.
  virtual std::string absolute(const std::string& path) = 0;
  virtual bool is_absolute(const std::string& path) = 0;
  virtual std::string parent(const std::string& path) = 0;
  virtual std::string file_name(const std::string& path) = 0;
  // What follows the last dot of the file name.
  virtual std::string suffix(const std::string& path) = 0;
};

}  // namespace vemora
