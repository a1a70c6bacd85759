// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/raw_file.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host/attributes.h"
#include "host/disk.h"

namespace host {
namespace {

bool is_regular_fd(int fd) {
  struct stat st;
  return fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

// O_NONBLOCK keeps a FIFO or a device of that name from blocking the open; for
// a regular file it changes nothing and is cleared.
int open_regular(const std::string& path, int flags) {
  int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  if (!is_regular_fd(fd)) {
    struct stat st;
    int why = fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    ::close(fd);
    errno = why;
    return -1;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

std::optional<std::string> read_start_and_close(int fd, std::size_t max) {
  if (fd < 0) return std::nullopt;
  std::string data(max, '\0');
  std::size_t got = 0;
  while (got < max) {
    ssize_t n = ::read(fd, data.data() + got, max - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // A disk that fails is no short file: the part read would be taken for all of it.
      const int why = errno;
      ::close(fd);
      errno = why;
      return std::nullopt;
    }
    if (n == 0) break;
    got += std::size_t(n);
  }
  ::close(fd);
  data.resize(got);
  return data;
}
std::optional<std::string> read_raw(const std::string& path, std::size_t max, int* error) {
  auto data = read_start_and_close(open_regular(path, O_RDONLY), max);
  if (!data && error) *error = errno;
  return data;
}
RawFile::~RawFile() { close(); }

bool RawFile::open(const std::string& path, bool for_writing) {
  close();
  error_ = 0;
  if (for_writing && attributes(path).read_only) {
    error_ = EACCES;
    return false;
  }
  // Bytes written in place go into the file of that name itself, never through a link.
  int fd = for_writing ? disk().open(path, O_RDWR | O_NONBLOCK | O_NOFOLLOW, 0) : open_regular(path, O_RDONLY);
  if (fd < 0) {
    error_ = for_writing && errno == ELOOP ? kSymbolicLink : errno;
    return false;
  }
  if (for_writing) {
    if (!is_regular_fd(fd)) {
      disk().close(fd);
      error_ = EINVAL;
      return false;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  }
  fd_ = fd;
  return true;
}

std::size_t RawFile::read_at(std::uint64_t offset, void* data, std::size_t n) {
  std::size_t got = 0;
  while (fd_ >= 0 && got < n) {
    ssize_t r = pread(fd_, static_cast<char*>(data) + got, n - got, off_t(offset + got));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    got += std::size_t(r);
  }
  return got;
}

bool RawFile::write_at(std::uint64_t offset, const void* data, std::size_t n) {
  if (fd_ < 0) return false;
  written_ = true;
  if (disk().write_at(fd_, offset, data, n)) return true;
  error_ = errno;
  return false;
}

bool RawFile::close() {
  if (fd_ < 0) return true;
  bool good = true;
  if (written_ && !disk().sync(fd_, "bytes written in place (a reply's mark)") && errno != EINVAL) {
    error_ = errno;
    good = false;
  }
  if (!disk().close(fd_)) {
    if (good) error_ = errno;
    good = false;
  }
  fd_ = -1;
  written_ = false;
  return good;
}

}  // namespace host
