// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/record_lock.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "test_support.h"

namespace {

// Another program holding a classic fcntl lock on `length` bytes from `start`
// of the file, for `hold_ms` milliseconds; it is ready when this returns.
pid_t hold_in_child(const std::string& path, off_t start, off_t length, int hold_ms) {
  // The pipe is how the child reports that its lock is in place. A pid of -1 tells the caller that
  // no pipe could be made.
  int ready[2];
  if (pipe(ready) != 0) return -1;
  pid_t pid = fork();
  if (pid == 0) {
    int fd = ::open(path.c_str(), O_RDWR);
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = start;
    fl.l_len = length;
    if (fd < 0 || fcntl(fd, F_SETLK, &fl) != 0) _exit(1);
    char c = 'x';
    // The byte goes out only after fcntl has granted the lock, so a parent that has read it knows
    // the range is taken.
    if (write(ready[1], &c, 1) != 1) _exit(1);
    // usleep counts microseconds: a hold_ms of 300 sleeps 300000. The exit that follows drops the
    // lock.
    usleep(static_cast<useconds_t>(hold_ms) * 1000);
    _exit(0);
  }
  // With the parent's write end closed, a child that exits early leaves the pipe at end of file:
  // read returns 0 and the check fails instead of hanging.
  close(ready[1]);
  char c;
  EXPECT_EQ(read(ready[0], &c, 1), 1);
  close(ready[0]);
  return pid;
}

double seconds_since(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

TEST(RecordLock, WaitsForAHeldFirstByteAndThenSaysBusy) {
  TempDir dir;
  write_file(dir / "BASE.JHR", std::string(1024, '\0'));
  // The 5000 ms hold outlasts the one-second wait below, so acquire must run out of time.
  pid_t holder = hold_in_child(dir / "BASE.JHR", 0, 1, 5000);
  host::RecordLock lock;
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(lock.acquire(dir / "BASE.JHR", 1));
  EXPECT_GE(seconds_since(start), 0.9);
  EXPECT_TRUE(lock.busy());
  EXPECT_FALSE(lock.held());
  kill(holder, SIGKILL);
  waitpid(holder, nullptr, 0);
  // The holder is gone, and with it its lock.
  EXPECT_TRUE(lock.acquire(dir / "BASE.JHR", 1));
  EXPECT_FALSE(lock.busy());
}

TEST(RecordLock, TakesTheLockWhenTheHolderLetsGoWithinTheWait) {
  TempDir dir;
  write_file(dir / "BASE.SQD", std::string(256, '\0'));
  pid_t holder = hold_in_child(dir / "BASE.SQD", 0, 1, 300);
  host::RecordLock lock;
  auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(lock.acquire(dir / "BASE.SQD", 5));
  // The child's 300 ms begin before this clock starts, so the lower bound leaves some slack.
  EXPECT_GE(seconds_since(start), 0.2);
  EXPECT_LT(seconds_since(start), 4.0);
  waitpid(holder, nullptr, 0);
}

TEST(RecordLock, OnlyTheFirstByteCounts) {
  TempDir dir;
  write_file(dir / "BASE.JHR", std::string(1024, '\0'));
  // Bytes 1 to 100 are locked and byte 0 is free, so a single attempt with no wait succeeds.
  pid_t holder = hold_in_child(dir / "BASE.JHR", 1, 100, 3000);
  host::RecordLock lock;
  EXPECT_TRUE(lock.acquire(dir / "BASE.JHR", 0));
  kill(holder, SIGKILL);
  waitpid(holder, nullptr, 0);
}

TEST(RecordLock, OurLockKeepsOthersOut) {
  TempDir dir;
  write_file(dir / "BASE.SQD", std::string(256, '\0'));
  host::RecordLock lock;
  ASSERT_TRUE(lock.acquire(dir / "BASE.SQD", 0));
  // A second taker, in this process too, waits as another program would.
  host::RecordLock second;
  EXPECT_FALSE(second.acquire(dir / "BASE.SQD", 0));
  EXPECT_TRUE(second.busy());
  // Another program's classic lock on byte 0 is refused while ours is held.
  pid_t pid = fork();
  if (pid == 0) {
    int fd = ::open((dir / "BASE.SQD").c_str(), O_RDWR);
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_len = 1;
    // Exit status 0 means the lock was refused; a failed open or a granted lock gives 1.
    _exit(fd >= 0 && fcntl(fd, F_SETLK, &fl) != 0 ? 0 : 1);
  }
  int status = 0;
  // The child inherited a copy of the lock's descriptor, and the lock lasts until every copy is
  // closed. The child must therefore be gone before release() can free the byte.
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  lock.release();
  EXPECT_TRUE(second.acquire(dir / "BASE.SQD", 0));
}

TEST(RecordLock, AMissingFileIsNeitherCreatedNorBusy) {
  TempDir dir;
  host::RecordLock lock;
  EXPECT_FALSE(lock.acquire(dir / "NONE.JHR", 0));
  EXPECT_FALSE(lock.busy());
  EXPECT_NE(lock.error(), 0);
  EXPECT_FALSE(file_exists(dir / "NONE.JHR"));
}

}  // namespace
