#include "standins/vmicd/ring_object.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "core/vmic/vmic_ring_setup.h"
#include "linux/posix_shared_section.h"
#include "linux/stand_in_log.h"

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
  std::unique_ptr<RingObject> object(new RingObject(name, capacity, fd, static_cast<std::uint8_t*>(view)));
  set_up_vmic_ring(object->ring(), capacity, 0);
  return object;
}

std::optional<std::string> RingObject::mark_ready() {
  header_ = k_vmic_ring_ready;
  return access([this](VmicRingView ring) { ring.store_header(header_); });
}

std::optional<std::string> RingObject::keep_own() {
  struct stat st {};
  if (fstat(fd_, &st) != 0) return describe("inspect", name_);
  if (st.st_nlink == 0) return make_again();
  std::string changed;
  auto add = [&](const std::string& part) { changed += (changed.empty() ? "" : ", ") + part; };
  if ((st.st_mode & 07777) != 0600) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
    if (fchmod(fd_, 0600) != 0) return describe("chmod", name_);
    add(std::string("mode ") + mode);
  }
  if (st.st_size < static_cast<off_t>(VMIC_RING_BYTES)) {
    // The view stays valid: the pages past the cut come back, as zeros.
    if (ftruncate(fd_, static_cast<off_t>(VMIC_RING_BYTES)) != 0) return describe("size", name_);
    add(std::to_string(st.st_size) + " bytes");
  }
  std::optional<std::string> fault;
  // Cut short again meanwhile: the next upkeep sizes it again.
  if (!PosixSharedSections().guarded([&] {
        fault = vmic_ring_setup_fault(ring(), capacity_, header_);
        if (fault) set_up_vmic_ring(ring(), capacity_, header_);
      }))
    return std::nullopt;
  if (fault) add(*fault);
  if (!changed.empty())
    stand_in_log("vemora-vmicd", "another process changed the ring " + name_ + " (" + changed + "): set up again");
  return std::nullopt;
}

// The name no longer leads to our object: whoever removed it (and perhaps put an object of
// theirs under it) took it from the program, which opens the ring by its name.
std::optional<std::string> RingObject::make_again() {
  std::string error;
  auto fresh = create(name_, capacity_, error);
  if (!fresh) return "the ring " + name_ + " was removed and cannot be made again: " + error;
  // The old object has no name left to remove.
  munmap(view_, VMIC_RING_BYTES);
  close(fd_);
  fd_ = std::exchange(fresh->fd_, -1);
  view_ = std::exchange(fresh->view_, nullptr);
  if (header_ != 0) {
    if (auto broken = access([this](VmicRingView ring) { ring.store_header(header_); })) return broken;
  }
  stand_in_log("vemora-vmicd", "another process removed the ring " + name_ + ": made again");
  return std::nullopt;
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
  if (!view_) return;
  access([](VmicRingView ring) { ring.store_header(0); });
  munmap(view_, VMIC_RING_BYTES);
  // Removed before the lock goes with the descriptor: a stand-in that gets the lock next finds
  // the object gone and makes its own.
  shm_unlink(name_.c_str());
  close(fd_);
}

}  // namespace vemora
