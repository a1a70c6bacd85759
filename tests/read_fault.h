// SPDX-License-Identifier: GPL-2.0-or-later
// A failing disk, for tests: while the object lives, reading the file that
// is at `host_path` (whichever file has that name at the moment of the read)
// fails with an I/O error at byte `offset`, as it would on a bad sector. The
// reader reads everything before that byte. Every write goes to the disk that
// was in use before. One at a time.
#pragma once

#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "host/disk.h"

class ReadFault final : public host::Disk {
 public:
  ReadFault(std::string host_path, std::uint64_t offset) : path_(std::move(host_path)), offset_(offset) {}
  ReadFault(const ReadFault&) = delete;
  ReadFault& operator=(const ReadFault&) = delete;
  // How many reads failed, so that a test knows its fault was met.
  int hits() const { return hits_; }

  long read(int fd, void* data, std::size_t n) override {
    struct stat of_fd, of_path;
    if (fstat(fd, &of_fd) == 0 && stat(path_.c_str(), &of_path) == 0 && of_fd.st_dev == of_path.st_dev &&
        of_fd.st_ino == of_path.st_ino) {
      const off_t at = lseek(fd, 0, SEEK_CUR);
      if (at >= 0 && std::uint64_t(at) >= offset_) {
        ++hits_;
        errno = EIO;
        return -1;
      }
      if (at >= 0) n = std::size_t(std::min<std::uint64_t>(n, offset_ - std::uint64_t(at)));
    }
    return before_.read(fd, data, n);
  }

  int open(const std::string& p, int f, mode_t m) override { return before_.open(p, f, m); }
  bool write(int fd, const void* d, std::size_t n) override { return before_.write(fd, d, n); }
  bool write_at(int fd, std::uint64_t o, const void* d, std::size_t n) override { return before_.write_at(fd, o, d, n); }
  bool truncate(int fd, std::uint64_t n) override { return before_.truncate(fd, n); }
  bool sync(int fd, std::string_view w) override { return before_.sync(fd, w); }
  bool close(int fd) override { return before_.close(fd); }
  bool sync_dir(const std::string& d, std::string_view w) override { return before_.sync_dir(d, w); }
  int rename(const std::string& a, const std::string& b) override { return before_.rename(a, b); }
  int rename_noreplace(const std::string& a, const std::string& b) override { return before_.rename_noreplace(a, b); }
  int link(const std::string& a, const std::string& b) override { return before_.link(a, b); }
  int symlink(const std::string& a, const std::string& b) override { return before_.symlink(a, b); }
  int unlink(const std::string& p) override { return before_.unlink(p); }
  int mkdir(const std::string& p, mode_t m) override { return before_.mkdir(p, m); }
  int rmdir(const std::string& p) override { return before_.rmdir(p); }
  bool set_owner(int fd, uid_t u, gid_t g) override { return before_.set_owner(fd, u, g); }
  bool set_mode(int fd, mode_t m) override { return before_.set_mode(fd, m); }
  bool set_times(int fd, const struct timespec t[2]) override { return before_.set_times(fd, t); }
  bool set_link_owner(const std::string& p, uid_t u, gid_t g) override { return before_.set_link_owner(p, u, g); }

 private:
  std::string path_;
  std::uint64_t offset_;
  int hits_ = 0;
  host::Disk& before_ = host::disk();
  host::UseDisk use_{*this};
};
