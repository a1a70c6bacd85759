// SPDX-License-Identifier: GPL-2.0-or-later
// Every change the programs make to the disk goes through one small seam:
// opening a file for writing, writing, cutting a file short, syncing a file
// or a directory, renaming, linking, unlinking, making and removing a
// directory, giving a file of our own its owner, permission bits and times. The real disk is the default; a test puts its own in place (one
// that records the calls, fails one of them, or cuts the power at call N and
// keeps only what was synced).
//
// Each sync names why it is there, so that a test can leave one out and see
// what it guards.
#pragma once

#include <sys/types.h>
#include <time.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace host {

class Disk {
 public:
  virtual ~Disk() = default;

  // open(2) with O_CLOEXEC added; the descriptor, or -1 with errno set.
  virtual int open(const std::string& path, int flags, mode_t mode) = 0;
  // The whole of `data`, at the file position or at `offset`; false with errno set.
  virtual bool write(int fd, const void* data, std::size_t n) = 0;
  virtual bool write_at(int fd, std::uint64_t offset, const void* data, std::size_t n) = 0;
  // ftruncate(2); false with errno set.
  virtual bool truncate(int fd, std::uint64_t size) = 0;
  virtual bool sync(int fd, std::string_view why) = 0;
  virtual bool close(int fd) = 0;
  // read(2), for the text files' reader: reading is no change, but a test's
  // disk may fail it as a bad sector would. The bytes read, 0 at the end, or
  // -1 with errno set. Every disk reads as the real one unless it says otherwise.
  virtual long read(int fd, void* data, std::size_t n);
  // Syncs the directory's entries (its path, or "." for the current one).
  virtual bool sync_dir(const std::string& dir, std::string_view why) = 0;
  // These give 0 or the errno value of the failure.
  virtual int rename(const std::string& from, const std::string& to) = 0;
  virtual int rename_noreplace(const std::string& from, const std::string& to) = 0;
  virtual int link(const std::string& from, const std::string& to) = 0;
  virtual int symlink(const std::string& text, const std::string& at) = 0;
  virtual int unlink(const std::string& path) = 0;
  virtual int mkdir(const std::string& path, mode_t mode) = 0;
  virtual int rmdir(const std::string& path) = 0;
  // The owner, the permission bits and the times of a file of our own
  // (fchown, fchmod, futimens; lchown for a link made anew); false with errno set.
  virtual bool set_owner(int fd, uid_t uid, gid_t gid) = 0;
  virtual bool set_mode(int fd, mode_t mode) = 0;
  virtual bool set_times(int fd, const struct timespec times[2]) = 0;
  virtual bool set_link_owner(const std::string& path, uid_t uid, gid_t gid) = 0;
};

// The disk in use: the real one unless a test put another in place.
Disk& disk();
Disk& real_disk();

// Puts a disk in place while the object lives (tests only; one at a time).
class UseDisk {
 public:
  explicit UseDisk(Disk& d);
  ~UseDisk();
  UseDisk(const UseDisk&) = delete;
  UseDisk& operator=(const UseDisk&) = delete;

 private:
  Disk* before_;
};

// The programs' own temporary files that exist at this moment (written
// beside their targets, not yet renamed into place): an interrupt, SIGTERM
// or SIGHUP that ends the program removes them with unlink(2), the one call
// a signal handler may make here.
void remember_temporary(const std::string& path);
void forget_temporary(const std::string& path);

// The directory part of a host path ("." when it has none).
std::string directory_part(const std::string& path);

// Syncs the directory that holds `path`; false when that failed.
bool sync_directory_of(const std::string& path, std::string_view why);

}  // namespace host
