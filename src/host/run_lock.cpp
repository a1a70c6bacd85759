#include "host/run_lock.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace host {

RunLock::~RunLock() { release(); }

bool RunLock::acquire(const std::string& host_path) {
  release();
  busy_ = false;
  error_ = 0;
  // O_NONBLOCK: a FIFO of that name must not hang the run at its start.
  int fd = ::open(host_path.c_str(), O_RDWR | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) {
    error_ = errno;
    return false;
  }
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    error_ = EINVAL;  // a FIFO or a device of that name: no file to lock
    ::close(fd);
    return false;
  }
  int r;
  do r = flock(fd, LOCK_EX | LOCK_NB);
  while (r != 0 && errno == EINTR);
  if (r != 0) {
    busy_ = errno == EWOULDBLOCK;
    error_ = errno;
    ::close(fd);
    return false;
  }
  fd_ = fd;
  return true;
}

void RunLock::release() {
  if (fd_ < 0) return;
  ::close(fd_);  // closing the only descriptor of the open file drops the lock
  fd_ = -1;
}

}  // namespace host
