#include "host/durable_remove.h"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

namespace host {

bool remove_durably(const std::string& path) {
  if (unlink(path.c_str()) != 0 && errno != ENOENT) return false;
  std::size_t slash = path.rfind('/');
  std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  bool good = fsync(fd) == 0;
  ::close(fd);
  return good;
}

}  // namespace host
