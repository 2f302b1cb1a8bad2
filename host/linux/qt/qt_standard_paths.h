/*
 * Puts Qt's path handling behind the StandardPaths port, so callers pass a BaseDirectory or a
 * plain std::string and see no Qt types; the class adds no fields, so calls share nothing through
 * it.
 */
#pragma once
#include "ports/standard_paths.h"

namespace vemora {

// Paths as QStandardPaths, QDir and QFileInfo give and clean them.
class QtStandardPaths : public StandardPaths {
 public:
  std::string location(BaseDirectory directory) override;
  std::string below(const std::string& base, const std::string& path) override;
  std::string clean(const std::string& path) override;
  std::string absolute(const std::string& path) override;
  bool is_absolute(const std::string& path) override;
  std::string parent(const std::string& path) override;
  std::string file_name(const std::string& path) override;
  std::string suffix(const std::string& path) override;
};

}  // namespace vemora
