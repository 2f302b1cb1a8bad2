#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/outcome.h"

namespace vemora {

// A file open for writing; closed when destroyed. Errors are the system's text.
class WritableFile {
 public:
  virtual ~WritableFile() = default;
  virtual std::optional<std::string> write(std::span<const std::uint8_t> bytes) = 0;
  virtual std::optional<std::string> seek(std::uint64_t offset) = 0;
  virtual std::optional<std::string> seek_end() = 0;
  // Flushes the file's data to the disk.
  virtual std::optional<std::string> sync() = 0;
};

// The error of `create_new` when the name is taken (by a file, a folder or a link).
inline constexpr std::string_view k_file_exists = "File exists";

class NewFiles {
 public:
  virtual ~NewFiles() = default;
  // Creates a file that did not exist, readable and writable by the user alone; an existing file
  // or link of that name is refused.
  virtual Outcome<std::unique_ptr<WritableFile>> create_new(const std::string& path) = 0;
};

}  // namespace vemora
