#include "standins/vmicd/ring_object.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vemora {

namespace {

std::string describe(const std::string& step, const std::string& name) {
  return step + " " + name + ": " + std::strerror(errno);
}

// True when `name` exists but no live stand-in holds it.
bool left_behind(const std::string& name) {
  int fd = shm_open(name.c_str(), O_RDWR | O_CLOEXEC, 0);
  if (fd < 0) return false;
  bool unheld = flock(fd, LOCK_EX | LOCK_NB) == 0;
  close(fd);
  return unheld;
}

}  // namespace

std::unique_ptr<RingObject> RingObject::create(const std::string& name, std::uint32_t capacity, std::string& error) {
  int fd = shm_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0 && errno == EEXIST) {
    if (!left_behind(name)) {
      error = name + " is held by another running vemora-vmicd";
      return nullptr;
    }
    shm_unlink(name.c_str());
    fd = shm_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  }
  if (fd < 0) {
    error = describe("create", name);
    return nullptr;
  }
  auto fail = [&](const char* step) {
    error = describe(step, name);
    close(fd);
    shm_unlink(name.c_str());
    return nullptr;
  };
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) return fail("lock");
  if (fchmod(fd, 0600) != 0) return fail("chmod");
  if (ftruncate(fd, static_cast<off_t>(VMIC_RING_BYTES)) != 0) return fail("size");
  void* view = mmap(nullptr, VMIC_RING_BYTES, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (view == MAP_FAILED) return fail("map");
  std::unique_ptr<RingObject> object(new RingObject(name, fd, static_cast<std::uint8_t*>(view)));
  object->ring().store_capacity(capacity);
  return object;
}

RingObject::~RingObject() {
  ring().store_header(0);
  munmap(view_, VMIC_RING_BYTES);
  shm_unlink(name_.c_str());
  close(fd_);
}

}  // namespace vemora
