/*
 * Loads a whole text file in 64 KiB blocks, filtering each as it arrives, and separately tests
 * whether a name is taken.
 */
#include "host/dos_file_extra.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace host {

std::optional<std::string> read_dos_text(const std::string& path) {
  // O_NONBLOCK: a FIFO of that name must not block the open.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  struct stat st;
  // Checked on the open descriptor, so the file tested is the one read.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return std::nullopt;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  std::string text;
  text.reserve(std::size_t(st.st_size));
  char buf[1 << 16];
  bool good = true, ended = false;
  while (!ended) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) good = false;
    if (n <= 0) break;
    char* end = buf + n;
    // A block "A\r\nB\x1AC" adds "A\nB" and ends the loop.
    char* ctrl_z = std::find(buf, end, '\x1A');
    if (ctrl_z != end) {
      end = ctrl_z;
      ended = true;
    }
    for (const char* p = buf; p != end; ++p)
      if (*p != '\r') text += *p;
  }
  ::close(fd);
  // Text gathered before a failed read is dropped, not returned as if whole.
  if (!good) return std::nullopt;
  return text;
}

bool name_exists(const std::string& path) {
  struct stat st;
  // lstat examines a link itself, so its target need not exist.
  return lstat(path.c_str(), &st) == 0;
}

}  // namespace host
