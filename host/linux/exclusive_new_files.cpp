/*
 * Creates a file and hands it out as a WritableFile that owns the descriptor and closes it when
 * destroyed. Writes and seeks share the descriptor's offset, and a failure comes back as the
 * system's text for errno.
 */
#include "linux/exclusive_new_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "linux/interrupted_calls.h"

namespace vemora {

namespace {

std::string last_error() { return std::strerror(errno); }

class FdFile : public WritableFile {
 public:
  explicit FdFile(int fd) : fd_(fd) {}
  ~FdFile() override { ::close(fd_); }

  std::optional<std::string> write(std::span<const std::uint8_t> bytes) override {
    std::size_t done = 0;
    // One call may take fewer bytes than asked: if 4096 of 10000 are taken, the next call offers
    // the remaining 5904. After an error the bytes already written stay in the file.
    while (done < bytes.size()) {
      ssize_t n = retry_interrupted([&] { return ::write(fd_, bytes.data() + done, bytes.size() - done); });
      if (n < 0) return last_error();
      done += static_cast<std::size_t>(n);
    }
    return std::nullopt;
  }
  std::optional<std::string> seek(std::uint64_t offset) override {
    if (::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0) return last_error();
    return std::nullopt;
  }
  std::optional<std::string> seek_end() override {
    if (::lseek(fd_, 0, SEEK_END) < 0) return last_error();
    return std::nullopt;
  }
  // Closing does not flush to the device, so a caller that needs the data to survive a power loss
  // must call this first.
  std::optional<std::string> sync() override {
    if (::fsync(fd_) != 0) return last_error();
    return std::nullopt;
  }

 private:
  int fd_;
};

}  // namespace

Outcome<std::unique_ptr<WritableFile>> ExclusiveNewFiles::create_new(const std::string& path) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return Outcome<std::unique_ptr<WritableFile>>::failure(last_error());
  return std::unique_ptr<WritableFile>(std::make_unique<FdFile>(fd));
}

}  // namespace vemora
