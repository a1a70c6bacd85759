// SPDX-License-Identifier: GPL-2.0-or-later
// A disk for tests that behaves as the real one until the power goes, and
// then keeps only what was synced, as a machine that loses its power does.
//
// Below `root` it remembers, for every directory that a call touches, the
// entries that are on the disk for certain (those it had when first touched,
// and those it had at its last sync), and for every file the text on the
// disk for certain (its text when first seen, or at its last sync; a file
// never synced may come back empty). Outside `root` it is the real disk.
//
// The power goes at call number `cut_at` (from 1): that call and every one
// after it does nothing and fails with EIO, as on a machine that has gone
// dark; the program runs on to its end without changing anything more.
// reboot() then puts every directory it knows back to what is certain.
#pragma once

#include <sys/types.h>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "host/disk.h"

class PowerCutDisk final : public host::Disk {
 public:
  explicit PowerCutDisk(std::string root, long cut_at = 0);

  // Renames between the tree below `dir` and the rest fail with EXDEV, as
  // between two file systems.
  void other_file_system(const std::string& dir);
  // The sync that says `why` does nothing, to see what it guards.
  void leave_out_sync(std::string why) { left_out_ = std::move(why); }
  // Unlinking `path` fails with `error` (an I/O error, a read-only medium).
  void fail_unlink(std::string path, int error) { unlink_faults_[std::move(path)] = error; }
  // Writes fail with ENOSPC once this many bytes were written in all.
  void full_after(long long bytes) { space_ = bytes; }

  long calls() const { return calls_; }
  bool cut() const { return dark_; }
  const std::vector<std::string>& log() const { return log_; }
  const std::set<std::string>& syncs_seen() const { return syncs_seen_; }

  // The power comes back: only what was synced is there.
  void reboot();

  int open(const std::string& path, int flags, mode_t mode) override;
  bool write(int fd, const void* data, std::size_t n) override;
  bool write_at(int fd, std::uint64_t offset, const void* data, std::size_t n) override;
  bool truncate(int fd, std::uint64_t size) override;
  bool sync(int fd, std::string_view why) override;
  bool close(int fd) override;
  bool sync_dir(const std::string& dir, std::string_view why) override;
  int rename(const std::string& from, const std::string& to) override;
  int rename_noreplace(const std::string& from, const std::string& to) override;
  int link(const std::string& from, const std::string& to) override;
  int symlink(const std::string& text, const std::string& at) override;
  int unlink(const std::string& path) override;
  int mkdir(const std::string& path, mode_t mode) override;
  int rmdir(const std::string& path) override;
  bool set_owner(int fd, uid_t uid, gid_t gid) override;
  bool set_mode(int fd, mode_t mode) override;
  bool set_times(int fd, const struct timespec times[2]) override;
  bool set_link_owner(const std::string& path, uid_t uid, gid_t gid) override;

 private:
  using Key = std::pair<dev_t, ino_t>;
  struct Entry {
    bool link = false;
    Key key{};
    std::string link_text;
  };
  using Listing = std::map<std::string, Entry>;

  // False when the power is gone; counts the call and logs it.
  bool step(const std::string& what);
  bool below_root(const std::string& path) const;
  std::string canonical_dir(const std::string& dir) const;
  void track_dir_of(const std::string& path);
  void track(const std::string& dir);
  Listing list(const std::string& dir);
  void remember_text(const Key& key, const std::string& path_or_empty, int fd);
  bool crosses(const std::string& from, const std::string& to) const;

  std::string root_;
  long cut_at_;
  long calls_ = 0;
  bool dark_ = false;
  std::vector<std::string> log_;
  std::string left_out_;
  std::set<std::string> syncs_seen_;
  std::map<std::string, int> unlink_faults_;
  std::vector<std::string> other_fs_;
  long long space_ = -1;
  std::map<std::string, Listing> certain_dirs_;            // canonical dir -> its entries on the disk for certain
  std::map<Key, std::optional<std::string>> certain_text_;  // file -> its text on the disk for certain
};
