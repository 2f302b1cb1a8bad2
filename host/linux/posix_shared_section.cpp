/*
 * Opens, measures, maps and checks POSIX shared-memory objects, with the file descriptor itself
 * serving as the section handle. Opening a name gives the handle that the size, ownership and lock
 * checks and map then take. Another process can shrink an object after it was mapped, so access to
 * a view can be wrapped in guarded, which turns SIGBUS into a false return through one
 * process-wide handler and a jump target per thread.
 */
#include "linux/posix_shared_section.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csetjmp>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "core/elevation/elevation_texts.h"

namespace vemora {

namespace {

// The Win32 codes of the errors an open or a map can meet here.
unsigned win32_code(int errno_value) {
  switch (errno_value) {
    case ENOENT: return 2;            // ERROR_FILE_NOT_FOUND
    case EACCES: case EPERM: return 5;  // ERROR_ACCESS_DENIED
    case EMFILE: case ENFILE: return 4;  // ERROR_TOO_MANY_OPEN_FILES
    case ENOMEM: return 8;            // ERROR_NOT_ENOUGH_MEMORY
    case ENAMETOOLONG: return 206;    // ERROR_FILENAME_EXCED_RANGE
    default: return 87;               // ERROR_INVALID_PARAMETER
  }
}

// Where a SIGBUS inside guarded() jumps back to, on the thread that runs it.
thread_local sigjmp_buf* t_fault_exit = nullptr;
struct sigaction g_previous_sigbus {};

// A memory fault is delivered to the thread that caused it, so the thread-local tells whether it
// came from inside guarded().
void on_sigbus(int sig, siginfo_t* info, void* context) {
  if (t_fault_exit) siglongjmp(*t_fault_exit, 1);
  // Not ours: whoever handled it before, or the default (the process ends).
  if (g_previous_sigbus.sa_flags & SA_SIGINFO) {
    g_previous_sigbus.sa_sigaction(sig, info, context);
  } else if (g_previous_sigbus.sa_handler != SIG_DFL && g_previous_sigbus.sa_handler != SIG_IGN) {
    g_previous_sigbus.sa_handler(sig);
  } else {
    // SIGBUS stays blocked while this handler runs, so the raised signal is pending until the
    // handler returns and then ends the process.
    signal(SIGBUS, SIG_DFL);
    raise(SIGBUS);
  }
}

void install_sigbus_handler() {
  struct sigaction action {};
  action.sa_sigaction = on_sigbus;
  action.sa_flags = SA_SIGINFO;
  sigemptyset(&action.sa_mask);
  sigaction(SIGBUS, &action, &g_previous_sigbus);
}

}  // namespace

// 0x80070000 is the HRESULT prefix for Win32 codes: ENOENT becomes 0x80070002 and EACCES becomes
// 0x80070005.
std::string render_shm_error(int errno_value) {
  return render_system_error(0x80070000u | win32_code(errno_value), std::strerror(errno_value));
}

std::string PosixSharedSections::object_name(std::string_view name) const {
  if (name_override_) return *name_override_;
  auto slash = name.rfind('\\');
  // `Global\ring` gives `/ring`; a name without a backslash only gains the leading slash.
  return "/" + std::string(slash == std::string_view::npos ? name : name.substr(slash + 1));
}

SectionOpenResult PosixSharedSections::open(std::string_view name) {
  int fd = shm_open(object_name(name).c_str(), O_RDWR | O_CLOEXEC, 0);
  if (fd < 0) return {k_invalid_section, render_shm_error(errno)};
  if (fd == 0) {
    // 0 never names a section; move it out of the way.
    int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    // Closing may change errno, so the reason fcntl failed is kept first.
    int err = errno;
    ::close(fd);
    if (moved < 0) return {k_invalid_section, render_shm_error(err)};
    fd = moved;
  }
  return {fd, {}};
}

std::optional<std::uint64_t> PosixSharedSections::size(SectionHandle handle) {
  struct stat st {};
  if (fstat(static_cast<int>(handle), &st) != 0 || st.st_size < 0) return std::nullopt;
  return static_cast<std::uint64_t>(st.st_size);
}

std::uint8_t* PosixSharedSections::map(SectionHandle handle, std::size_t length) {
  // Pages past the object's end would fault on access rather than fail here.
  auto available = size(handle);
  if (!available || *available < length) return nullptr;
  void* view = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, static_cast<int>(handle), 0);
  return view == MAP_FAILED ? nullptr : static_cast<std::uint8_t*>(view);
}

void PosixSharedSections::unmap(std::uint8_t* view, std::size_t length) { munmap(view, length); }

void PosixSharedSections::close(SectionHandle handle) { ::close(static_cast<int>(handle)); }

// nullopt means no objection, and a text is the reason to refuse. An object whose owner cannot be
// read is refused too.
std::optional<std::string> PosixSharedSections::foreign_access(SectionHandle handle) {
  struct stat st {};
  if (fstat(static_cast<int>(handle), &st) != 0)
    return "its owner cannot be read: " + std::string(std::strerror(errno));
  if (st.st_uid != geteuid())
    return "the section is owned by uid " + std::to_string(st.st_uid) + ", not by this user (uid " +
           std::to_string(geteuid()) + ")";
  if (st.st_mode & (S_IWGRP | S_IWOTH)) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
    return std::string("the section is writable by group or others (mode ") + mode + ")";
  }
  return std::nullopt;
}

// A failed stat or lock query gives false, so an object counts as abandoned only on positive
// evidence.
bool PosixSharedSections::abandoned(SectionHandle handle) {
  const int fd = static_cast<int>(handle);
  struct stat st {};
  if (fstat(fd, &st) != 0) return false;
  if (st.st_nlink == 0) return true;
  // The braces also zero l_pid, which the kernel demands for F_OFD_GETLK.
  struct flock probe {};
  probe.l_type = F_WRLCK;
  probe.l_whence = SEEK_SET;
  probe.l_start = 0;
  probe.l_len = 1;
  // Only asks: the lock is not taken, so a stand-in starting meanwhile still gets it.
  if (fcntl(fd, F_OFD_GETLK, &probe) != 0) return false;
  // The kernel sets l_type to F_UNLCK when the write lock could have been placed; otherwise it
  // describes the lock in the way.
  return probe.l_type == F_UNLCK;
}

// Keeping the outer target lets calls nest: once the inner one is over, a fault in the rest of the
// outer `touch` jumps to the outer frame again. The jump runs no destructors, so `touch` must not
// hold objects that need them when it reads or writes the view.
bool PosixSharedSections::guarded(const std::function<void()>& touch) {
  static std::once_flag installed;
  std::call_once(installed, install_sigbus_handler);
  sigjmp_buf back;
  sigjmp_buf* const outer = t_fault_exit;
  // The 1 saves the signal mask, so the jump out of the handler also unblocks SIGBUS. Without it
  // the next fault on this thread would end the process.
  if (sigsetjmp(back, 1) != 0) {
    t_fault_exit = outer;
    return false;
  }
  t_fault_exit = &back;
  touch();
  t_fault_exit = outer;
  return true;
}

}  // namespace vemora
