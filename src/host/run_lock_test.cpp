// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/run_lock.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "host/disk.h"
#include "host/file_errors.h"
#include "power_cut_disk.h"
#include "test_support.h"

namespace {

// A child process that takes the lock and holds it until it is killed.
class LockingChild {
 public:
  explicit LockingChild(const std::string& path) {
    int ready[2];
    if (pipe(ready) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      host::RunLock lock;
      char got = lock.acquire(path) ? 'y' : 'n';
      if (write(ready[1], &got, 1) != 1) _exit(3);
      for (;;) pause();
    }
    close(ready[1]);
    char got = 0;
    if (read(ready[0], &got, 1) == 1) locked_ = got == 'y';
    close(ready[0]);
  }
  ~LockingChild() { kill_now(); }
  bool locked() const { return locked_; }
  // SIGKILL: the child gets no chance to release anything itself.
  void kill_now() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  bool locked_ = false;
};

TEST(RunLock, AnotherProcessHoldingTheLockKeepsItUntilItDies) {
  TempDir t;
  std::string path = t / "tarneler.lck";
  LockingChild child(path);
  ASSERT_TRUE(child.locked());
  EXPECT_TRUE(file_exists(path));  // created when missing

  host::RunLock lock;
  EXPECT_FALSE(lock.acquire(path));
  EXPECT_TRUE(lock.busy());
  EXPECT_FALSE(lock.held());

  child.kill_now();
  EXPECT_TRUE(lock.acquire(path));  // the lock file left behind does not block
  EXPECT_TRUE(lock.held());
  EXPECT_FALSE(lock.busy());

  // And while this process holds it, a new process is refused.
  LockingChild second(path);
  EXPECT_FALSE(second.locked());
}

TEST(RunLock, ReleasedWhenTheObjectGoes) {
  TempDir t;
  std::string path = t / "tarneler.lck";
  {
    host::RunLock first;
    ASSERT_TRUE(first.acquire(path));
    host::RunLock other;  // a second open of the file conflicts, even in one process
    EXPECT_FALSE(other.acquire(path));
    EXPECT_TRUE(other.busy());
  }
  host::RunLock again;
  EXPECT_TRUE(again.acquire(path));
  again.release();
  EXPECT_FALSE(again.held());
  LockingChild child(path);
  EXPECT_TRUE(child.locked());
}

TEST(RunLock, AFileThatCannotBeALockIsNotBusy) {
  TempDir t;
  make_dirs(t / "dir");
  ASSERT_EQ(mkfifo((t / "fifo").c_str(), 0600), 0);
  const struct {
    std::string path;
    int error;
  } cases[] = {{t / "missing/tarneler.lck", ENOENT}, {t / "dir", EISDIR}, {t / "fifo", EINVAL}};
  for (const auto& c : cases) {
    host::RunLock lock;
    EXPECT_FALSE(lock.acquire(c.path)) << c.path;
    EXPECT_FALSE(lock.busy()) << c.path;
    EXPECT_EQ(lock.error(), c.error) << c.path;  // the reason the run's message gives
  }
}

TEST(RunLock, WaitsForALockThatIsReleasedAndSaysSoOnce) {
  TempDir t;
  const std::string path = t / "tarnel.lck";
  int waits = 0;
  host::RunLock free_lock;
  EXPECT_TRUE(free_lock.acquire_waiting(path, 5, [&] { ++waits; }));
  EXPECT_EQ(waits, 0);  // a free lock is no wait
  free_lock.release();

  LockingChild child(path);
  ASSERT_TRUE(child.locked());
  std::thread ender([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    child.kill_now();
  });
  host::RunLock lock;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(lock.acquire_waiting(path, 20, [&] { ++waits; }));
  ender.join();
  EXPECT_EQ(waits, 1);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

TEST(RunLock, GivesUpAfterItsTimeWhenTheLockStaysHeld) {
  TempDir t;
  const std::string path = t / "tarnel.lck";
  LockingChild child(path);
  ASSERT_TRUE(child.locked());
  int waits = 0;
  host::RunLock lock;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(lock.acquire_waiting(path, 1, [&] { ++waits; }));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  EXPECT_TRUE(lock.busy());
  EXPECT_EQ(waits, 1);
  // A file that cannot be a lock is no reason to wait.
  make_dirs(t / "dir");
  EXPECT_FALSE(lock.acquire_waiting(t / "dir", 5, [&] { ++waits; }));
  EXPECT_FALSE(lock.busy());
  EXPECT_EQ(waits, 1);
}

TEST(RunLock, TheWaitCanBeShortenedButNotLengthened) {
  const struct {
    const char* value;
    int seconds;
  } cases[] = {{nullptr, 60}, {"0", 0}, {"5", 5}, {"60", 60}, {"61", 60}, {"-1", 60}, {"5s", 60}, {"x", 60}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value ? c.value : "unset");
    ScopedEnv env("TARNEL_LOCK_WAIT", c.value ? c.value : "");  // empty: unset
    EXPECT_EQ(host::lock_wait_seconds(), c.seconds);
  }
}

// The lock file and its note are written through the disk seam, as every
// other write: a disk that has gone dark makes no lock file.
TEST(RunLock, ItsFileAndNoteGoThroughTheDisk) {
  TempDir t;
  const std::string path = t / "tarneler.lck";
  {
    PowerCutDisk dark(t.path(), 1);
    host::UseDisk use(dark);
    host::RunLock lock;
    EXPECT_FALSE(lock.acquire(path));
    EXPECT_FALSE(lock.busy());
  }
  EXPECT_FALSE(file_exists(path));
  PowerCutDisk disk(t.path());
  host::UseDisk use(disk);
  host::RunLock lock;
  ASSERT_TRUE(lock.acquire(path));
  ASSERT_TRUE(lock.set_note("at work\n"));
  EXPECT_EQ(lock.note(), "at work\n");
  const std::vector<std::string>& log = disk.log();
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log[0], "open " + path);
  EXPECT_EQ(log[1], "truncate 0");
  EXPECT_EQ(log[2], "write at 0 8");
  EXPECT_EQ(log[3].rfind("sync (", 0), 0u) << log[3];
}

// A lock file is never made through a link: one to a name that is not there
// makes nothing where it leads and cannot be a lock; one to an existing file
// is locked as before, its note never written.
TEST(RunLock, NoLockFileIsMadeThroughALink) {
  TempDir t;
  make_dirs(t / "board");
  make_dirs(t / "elsewhere");
  ASSERT_EQ(symlink((t / "elsewhere/job").c_str(), (t / "board/dangling.lck").c_str()), 0);
  ASSERT_EQ(symlink("dangling.lck", (t / "board/chain.lck").c_str()), 0);
  for (const char* name : {"board/dangling.lck", "board/chain.lck"}) {
    SCOPED_TRACE(name);
    host::RunLock lock;
    EXPECT_FALSE(lock.acquire(t / name));
    EXPECT_FALSE(lock.busy());
    EXPECT_EQ(lock.error(), host::kSymbolicLink);
    EXPECT_FALSE(file_exists(t / "elsewhere/job"));
  }
  write_file(t / "elsewhere/precious", "theirs\n");
  ASSERT_EQ(symlink((t / "elsewhere/precious").c_str(), (t / "board/linked.lck").c_str()), 0);
  host::RunLock lock;
  EXPECT_TRUE(lock.acquire(t / "board/linked.lck"));
  EXPECT_FALSE(lock.set_note("at work\n"));
  EXPECT_EQ(read_file(t / "elsewhere/precious"), "theirs\n");
}

}  // namespace
