/*
 * Keeps a package in an open file whose name is already removed, so the descriptor is the only way
 * to it. Closing it in the destructor gives the disk space back.
 */
#include "linux/unnamed_package_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "linux/interrupted_calls.h"

namespace vemora {

namespace {

class UnnamedPackageFile : public PackageFile {
 public:
  explicit UnnamedPackageFile(int fd) : fd_(fd) {}
  ~UnnamedPackageFile() override { close(fd_); }
  UnnamedPackageFile(const UnnamedPackageFile&) = delete;
  UnnamedPackageFile& operator=(const UnnamedPackageFile&) = delete;

  std::optional<std::string> append(std::span<const std::uint8_t> bytes) override {
    // write may take fewer bytes than offered; the span shrinks by what was taken until it is
    // empty.
    while (!bytes.empty()) {
      ssize_t n = retry_interrupted([&] { return write(fd_, bytes.data(), bytes.size()); });
      if (n < 0) return std::strerror(errno);
      bytes = bytes.subspan(static_cast<std::size_t>(n));
    }
    return std::nullopt;
  }

  Outcome<std::size_t> read(std::uint64_t offset, std::span<std::uint8_t> into) override {
    // pread leaves the file position alone, so reads between appends don't move where the next
    // append lands.
    ssize_t n = retry_interrupted([&] { return pread(fd_, into.data(), into.size(), static_cast<off_t>(offset)); });
    if (n < 0) return Outcome<std::size_t>::failure(std::strerror(errno));
    return static_cast<std::size_t>(n);
  }

 private:
  int fd_;
};

}  // namespace

Outcome<std::unique_ptr<PackageFile>> unnamed_package_file(const std::string& folder) {
  using R = Outcome<std::unique_ptr<PackageFile>>;
  // mkstemp rather than O_TMPFILE, which overlay file systems refuse; the name lives for two calls.
  std::string path = folder + "/.package-XXXXXX";
  // mkostemp puts the chosen name into path itself, which is what unlink needs next.
  int fd = mkostemp(path.data(), O_CLOEXEC);
  if (fd < 0) return R::failure(std::string("the update package's file could not be made: ") + std::strerror(errno));
  unlink(path.c_str());
  return std::unique_ptr<PackageFile>(std::make_unique<UnnamedPackageFile>(fd));
}

}  // namespace vemora
