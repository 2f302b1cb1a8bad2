#include "standins/vmicd/ring_object.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "linux/posix_shared_section.h"

namespace vemora {

namespace {

std::string describe(const std::string& step, const std::string& name) {
  return step + " " + name + ": " + std::strerror(errno);
}

// A write lock on the object's first byte, held by this open file (not the process) for as long
// as it stays open: the program can test for it (F_OFD_GETLK) without taking it.
bool lock_object(int fd) {
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 1;
  return fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

}  // namespace

std::unique_ptr<RingObject> RingObject::create(const std::string& name, std::uint32_t capacity, std::string& error) {
  // Opening and locking are one step for the name: a stand-in that finds the object locked
  // leaves it to its holder, and one that locked an object its ending holder removed meanwhile
  // opens again. An object left behind by a stand-in that was killed is taken over, positions
  // and all, so that a program still mapping it goes on feeding the new stand-in.
  int fd = -1;
  for (int attempt = 0;; ++attempt) {
    fd = shm_open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
      error = describe("create", name);
      return nullptr;
    }
    if (!lock_object(fd)) {
      const bool held = errno == EAGAIN || errno == EACCES;
      // Its holder may be another program's driver, not one of ours.
      error = held ? name + " is served by another driver (" + k_vmic_ring_env + " names another ring)"
                   : describe("lock", name);
      close(fd);
      return nullptr;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0) {
      error = describe("inspect", name);
      close(fd);
      return nullptr;
    }
    if (st.st_nlink > 0) {
      if (st.st_uid != geteuid()) {
        error = name + " belongs to uid " + std::to_string(st.st_uid);
        close(fd);
        return nullptr;
      }
      break;
    }
    close(fd);
    if (attempt == 10) {
      error = name + " keeps being removed while it is opened";
      return nullptr;
    }
  }
  auto fail = [&](const char* step) {
    error = describe(step, name);
    shm_unlink(name.c_str());
    close(fd);
    return nullptr;
  };
  if (fchmod(fd, 0600) != 0) return fail("chmod");
  if (ftruncate(fd, static_cast<off_t>(VMIC_RING_BYTES)) != 0) return fail("size");
  void* view = mmap(nullptr, VMIC_RING_BYTES, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (view == MAP_FAILED) return fail("map");
  std::unique_ptr<RingObject> object(new RingObject(name, fd, static_cast<std::uint8_t*>(view)));
  object->ring().store_header(0);
  object->ring().store_capacity(capacity);
  // Positions no writer can have reached are not taken over.
  if (object->ring().read_pos() > k_vmic_max_position || object->ring().write_pos() > k_vmic_max_position) {
    object->ring().store_read_pos(0);
    object->ring().store_write_pos(0);
  }
  return object;
}

std::optional<std::string> RingObject::access(const std::function<void(VmicRingView)>& body) {
  struct stat st {};
  if (fstat(fd_, &st) != 0) return describe("inspect", name_);
  if (st.st_size < static_cast<off_t>(VMIC_RING_BYTES))
    return name_ + " shrank to " + std::to_string(st.st_size) + " bytes, " + std::to_string(VMIC_RING_BYTES) +
           " needed";
  if (!PosixSharedSections().guarded([&] { body(ring()); })) return name_ + " shrank while it was read";
  return std::nullopt;
}

RingObject::~RingObject() {
  access([](VmicRingView ring) { ring.store_header(0); });
  munmap(view_, VMIC_RING_BYTES);
  // Removed before the lock goes with the descriptor: a stand-in that gets the lock next finds
  // the object gone and makes its own.
  shm_unlink(name_.c_str());
  close(fd_);
}

}  // namespace vemora
