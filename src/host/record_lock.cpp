// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/record_lock.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace host {

RecordLock::~RecordLock() { release(); }

namespace {

// An open file description lock: it conflicts with the classic fcntl locks of
// other programs on the same byte, and unlike those it is not dropped when
// some other descriptor of the same file in this process is closed.
int try_lock(int fd) {
  struct flock fl {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = 0;
  fl.l_len = 1;
  int r;
  do r = fcntl(fd, F_OFD_SETLK, &fl);
  while (r != 0 && errno == EINTR);
  return r == 0 ? 0 : errno;
}

}  // namespace

bool RecordLock::acquire(const std::string& path, int seconds) {
  release();
  busy_ = false;
  error_ = 0;
  // O_RDWR: a write lock needs a file open for writing. Nothing is written
  // here; a file that is a link is refused where the base is written.
  int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    error_ = errno;
    return false;
  }
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds < 0 ? 0 : seconds);
  for (;;) {
    int e = try_lock(fd);
    if (e == 0) {
      fd_ = fd;
      return true;
    }
    if (e != EAGAIN && e != EACCES) {
      error_ = e;
      ::close(fd);
      return false;
    }
    if (std::chrono::steady_clock::now() >= until) {
      busy_ = true;
      error_ = e;
      ::close(fd);
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

void RecordLock::release() {
  if (fd_ >= 0) ::close(fd_);  // closing the description drops its lock
  fd_ = -1;
}

}  // namespace host
