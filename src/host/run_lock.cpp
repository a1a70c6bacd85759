// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/run_lock.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "host/disk.h"
#include "host/file_errors.h"

namespace host {

RunLock::~RunLock() { release(); }

bool RunLock::acquire(const std::string& host_path) {
  release();
  busy_ = false;
  error_ = 0;
  // O_NONBLOCK: a FIFO of that name must not hang the run at its start.
  // O_NOFOLLOW: a link of that name never makes a file where it leads.
  int fd = disk().open(host_path, O_RDWR | O_CREAT | O_NONBLOCK | O_NOFOLLOW, 0666);
  if (fd < 0 && errno == ELOOP) {
    // A link to an existing file locks that file, as it always has (it gets
    // no note, below); one to a name that is not there is no lock file.
    fd = disk().open(host_path, O_RDWR | O_NONBLOCK, 0);
    if (fd < 0 && (errno == ENOENT || errno == ELOOP)) {
      error_ = kSymbolicLink;
      return false;
    }
  }
  if (fd < 0) {
    error_ = errno;
    return false;
  }
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    error_ = EINVAL;  // a FIFO or a device of that name: no file to lock
    disk().close(fd);
    return false;
  }
  int r;
  do r = flock(fd, LOCK_EX | LOCK_NB);
  while (r != 0 && errno == EINTR);
  if (r != 0) {
    busy_ = errno == EWOULDBLOCK;
    error_ = errno;
    disk().close(fd);
    return false;
  }
  fd_ = fd;
  // A note is written only into a lock file that is this name's alone: not
  // through a link, not into a file with a second name elsewhere.
  struct stat named;
  notes_ = lstat(host_path.c_str(), &named) == 0 && S_ISREG(named.st_mode) && named.st_nlink == 1 &&
           named.st_dev == st.st_dev && named.st_ino == st.st_ino;
  return true;
}

bool RunLock::acquire_waiting(const std::string& host_path, int seconds,
                               const std::function<void()>& on_wait) {
  if (acquire(host_path) || !busy_) return held();
  on_wait();
  using Clock = std::chrono::steady_clock;
  const Clock::time_point until = Clock::now() + std::chrono::seconds(seconds);
  while (Clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (acquire(host_path) || !busy_) return held();
  }
  return false;
}

int lock_wait_seconds() {
  constexpr int kLongest = 60;
  const char* v = std::getenv("TARNEL_LOCK_WAIT");
  if (!v) return kLongest;
  int n = 0;
  auto [end, ec] = std::from_chars(v, v + std::strlen(v), n);
  if (ec != std::errc() || *end != '\0' || n < 0 || n > kLongest) return kLongest;
  return n;
}

std::string RunLock::note() const {
  if (fd_ < 0 || !notes_) return {};
  char buf[256];
  ssize_t n;
  do n = ::pread(fd_, buf, sizeof buf, 0);
  while (n < 0 && errno == EINTR);
  return n > 0 ? std::string(buf, std::size_t(n)) : std::string();
}

bool RunLock::set_note(std::string_view text) {
  if (fd_ < 0 || !notes_) return false;
  // Emptied first: a note cut short is no note at all, never the beginning
  // of another. Synced, though it guards no board file: a note lost to a
  // power cut would only leave temporary files for a later run to remove.
  return disk().truncate(fd_, 0) && disk().write_at(fd_, 0, text.data(), text.size()) &&
         disk().sync(fd_, "a lock file's note");
}

void RunLock::release() {
  if (fd_ < 0) return;
  disk().close(fd_);  // closing the only descriptor of the open file drops the lock
  fd_ = -1;
}

}  // namespace host
