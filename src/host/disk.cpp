// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/disk.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <csignal>
#include <cstring>

#include "host/signals.h"

namespace host {
namespace {

// Carries out disk changes through system calls and lets another Disk stand in for them. Callers
// go through disk(), which gives the object that UseDisk put in place, or else the one RealDisk.
// Failures come back in two ways: calls on a descriptor leave the reason in errno, while those on
// names return it, with 0 for success. Apart from that, a fixed table of temporary paths is shared
// with a signal handler, which removes the files still marked when the program is ended.
class RealDisk final : public Disk {
 public:
  int open(const std::string& path, int flags, mode_t mode) override {
    int fd;
    do fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
    while (fd < 0 && errno == EINTR);
    return fd;
  }
  bool write(int fd, const void* data, std::size_t n) override {
    const char* p = static_cast<const char*>(data);
    while (n > 0) {
      ssize_t w = ::write(fd, p, n);
      // An interrupted call has written nothing, so the same bytes are tried again.
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        // A write of 0 bytes sets no errno, yet callers read the reason there, so one is supplied.
        if (w == 0) errno = ENOSPC;
        return false;
      }
      p += w;
      n -= std::size_t(w);
    }
    return true;
  }
  bool write_at(int fd, std::uint64_t offset, const void* data, std::size_t n) override {
    const char* p = static_cast<const char*>(data);
    while (n > 0) {
      ssize_t w = ::pwrite(fd, p, n, off_t(offset));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        if (w == 0) errno = ENOSPC;
        return false;
      }
      p += w;
      // pwrite() leaves the file position alone, so the offset must move by hand: of 10 bytes at
      // 100, if 4 go out first, the other 6 go to 104.
      offset += std::uint64_t(w);
      n -= std::size_t(w);
    }
    return true;
  }
  bool truncate(int fd, std::uint64_t size) override {
    int r;
    do r = ::ftruncate(fd, off_t(size));
    while (r != 0 && errno == EINTR);
    return r == 0;
  }
  bool sync(int fd, std::string_view) override { return ::fsync(fd) == 0; }
  bool close(int fd) override { return ::close(fd) == 0; }
  bool sync_dir(const std::string& dir, std::string_view) override {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    // A file system that cannot sync a directory (EINVAL) keeps its entries in order by itself.
    bool good = ::fsync(fd) == 0 || errno == EINVAL;
    ::close(fd);
    return good;
  }
  int rename(const std::string& from, const std::string& to) override {
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
  }
  int rename_noreplace(const std::string& from, const std::string& to) override {
    return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0 ? 0 : errno;
  }
  int link(const std::string& from, const std::string& to) override {
    return ::link(from.c_str(), to.c_str()) == 0 ? 0 : errno;
  }
  int symlink(const std::string& text, const std::string& at) override {
    return ::symlink(text.c_str(), at.c_str()) == 0 ? 0 : errno;
  }
  int unlink(const std::string& path) override { return ::unlink(path.c_str()) == 0 ? 0 : errno; }
  int mkdir(const std::string& path, mode_t mode) override {
    return ::mkdir(path.c_str(), mode) == 0 ? 0 : errno;
  }
  int rmdir(const std::string& path) override { return ::rmdir(path.c_str()) == 0 ? 0 : errno; }
  bool set_owner(int fd, uid_t uid, gid_t gid) override { return ::fchown(fd, uid, gid) == 0; }
  bool set_mode(int fd, mode_t mode) override { return ::fchmod(fd, mode) == 0; }
  bool set_times(int fd, const struct timespec times[2]) override { return ::futimens(fd, times) == 0; }
  bool set_link_owner(const std::string& path, uid_t uid, gid_t gid) override {
    return ::lchown(path.c_str(), uid, gid) == 0;
  }
};

Disk* in_use = nullptr;

// The temporary files, in plain arrays: the signal handler may only read
// memory and call unlink().
constexpr int kTempSlots = 64;  // a reply may prepare the files.bbs of many areas at once
char temp_paths[kTempSlots][PATH_MAX];
// A slot's path counts only while its flag is set; sig_atomic_t lets the handler read the flag
// whole at any moment.
volatile std::sig_atomic_t temp_in_use[kTempSlots];

void remove_temporaries() {
  for (int i = 0; i < kTempSlots; ++i)
    if (temp_in_use[i]) ::unlink(temp_paths[i]);
}

}  // namespace

void remember_temporary(const std::string& path) {
  // The copy below includes the closing zero byte, so the longest path that fits has PATH_MAX - 1
  // characters.
  if (path.size() >= PATH_MAX) return;
  for (int i = 0; i < kTempSlots; ++i) {
    if (temp_in_use[i]) continue;
    std::memcpy(temp_paths[i], path.c_str(), path.size() + 1);
    // The flag comes after the copy: a signal between the two must not find a marked slot with
    // half a path.
    temp_in_use[i] = 1;
    at_ending_signal(remove_temporaries);
    return;
  }
}

void forget_temporary(const std::string& path) {
  for (int i = 0; i < kTempSlots; ++i)
    if (temp_in_use[i] && path == temp_paths[i]) temp_in_use[i] = 0;
}

// Only an interruption is retried; a short read is returned as it is, so callers loop until 0.
long Disk::read(int fd, void* data, std::size_t n) {
  ssize_t r;
  do r = ::read(fd, data, n);
  while (r < 0 && errno == EINTR);
  return long(r);
}

Disk& real_disk() {
  static RealDisk real;
  return real;
}

Disk& disk() { return in_use ? *in_use : real_disk(); }

// The disk before is kept and put back by the destructor, so nested objects must end in reverse
// order. Only a pointer is held: `d` must outlive this object.
UseDisk::UseDisk(Disk& d) : before_(in_use) { in_use = &d; }
UseDisk::~UseDisk() { in_use = before_; }

std::string directory_part(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  // Cutting "/a.zip" at its slash would leave an empty string, so the root is named outright.
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

bool sync_directory_of(const std::string& path, std::string_view why) {
  return disk().sync_dir(directory_part(path), why);
}

}  // namespace host
