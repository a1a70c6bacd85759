// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/file_stamp.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <ctime>

#include "host/raw_file.h"

namespace host {

namespace {

// Takes a file's size, time and identity from stat data, and searches its content for zero bytes.
// Stamps taken by path and by descriptor go through one conversion, so they compare equal for the
// same unchanged file; a failed stat gives the default stamp, whose exists is false.
FileStamp stamp_from(const struct stat& st) {
  FileStamp s;
  s.exists = true;
  s.size = std::uint64_t(st.st_size);
  s.modified_ns = std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  s.device = std::uint64_t(st.st_dev);
  s.inode = std::uint64_t(st.st_ino);
  return s;
}

}  // namespace

FileStamp stamp_of(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return {};
  return stamp_from(st);
}

FileStamp stamp_of_open(int fd) {
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0) return {};
  return stamp_from(st);
}

bool changed_lately(const FileStamp& stamp) {
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  const std::int64_t now_ns = std::int64_t(now.tv_sec) * 1000000000 + now.tv_nsec;
  // A modification time ahead of the clock gives a negative difference and so counts as lately
  // too.
  return now_ns - stamp.modified_ns < std::int64_t(2) * 1000000000;
}

bool holds_zero_byte(const std::string& path, std::uint64_t offset) {
  int fd = open_regular(path, O_RDONLY);
  if (fd < 0) return false;
  char buf[1 << 16];
  bool found = false;
  for (off_t at = off_t(offset);;) {
    ssize_t n = pread(fd, buf, sizeof buf, at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    if (std::memchr(buf, 0, std::size_t(n))) {
      found = true;
      break;
    }
    // pread() may return fewer bytes than asked, so the next read starts right behind those
    // received.
    at += n;
  }
  ::close(fd);
  return found;
}

}  // namespace host
