// holds_file_lock reads /proc/locks: the end of the program waits on it for the web engine's
// storage database to let go of its lock file.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "linux/held_file_locks.h"

namespace vemora {
namespace {

class HeldFileLocks : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/vemora-lock-XXXXXX";
    fd_ = mkstemp(name);
    ASSERT_GE(fd_, 0);
    path_ = name;
  }
  void TearDown() override {
    close(fd_);
    unlink(path_.c_str());
  }
  int fd_ = -1;
  std::string path_;
};

// The lock is taken by this very process, so getpid() is the owner that should be reported. The
// same path is asked about before, during and after, which shows that the answer follows the lock
// and not the mere fact that the file is open in fd_.
TEST_F(HeldFileLocks, ARecordLockIsSeenUntilItIsLetGo) {
  EXPECT_FALSE(holds_file_lock(getpid(), path_));
  // The empty braces leave l_start and l_len at 0. With SEEK_SET that means from the first byte to
  // the end of the file, however long it grows.
  struct flock whole {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  ASSERT_EQ(fcntl(fd_, F_SETLK, &whole), 0);
  EXPECT_TRUE(holds_file_lock(getpid(), path_));
  whole.l_type = F_UNLCK;
  ASSERT_EQ(fcntl(fd_, F_SETLK, &whole), 0);
  EXPECT_FALSE(holds_file_lock(getpid(), path_));
}

TEST_F(HeldFileLocks, AnotherProcesssLockIsItsOwnAndAMissingFileHoldsNone) {
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The child opens the path again because a flock belongs to the open file: through the
    // inherited fd_ it would share its lock with the parent.
    int fd = open(path_.c_str(), O_RDWR);
    if (fd < 0 || flock(fd, LOCK_EX) != 0) _exit(1);
    // This byte is sent only once the lock is held, so the parent never asks too early.
    char done = 1;
    if (write(ready[1], &done, 1) != 1) _exit(1);
    pause();
    _exit(0);
  }
  // With the parent's write end closed, a child that exits early gives read() an end of file, 0
  // instead of 1, and not an endless wait.
  close(ready[1]);
  char done = 0;
  ASSERT_EQ(read(ready[0], &done, 1), 1);
  close(ready[0]);
  EXPECT_TRUE(holds_file_lock(child, path_));
  EXPECT_FALSE(holds_file_lock(getpid(), path_));
  kill(child, SIGKILL);
  // Waiting for the child makes sure it has ended, and its lock with it, before the next question.
  waitpid(child, nullptr, 0);
  EXPECT_FALSE(holds_file_lock(child, path_));
  EXPECT_FALSE(holds_file_lock(getpid(), path_ + "-missing"));
}

}  // namespace
}  // namespace vemora
