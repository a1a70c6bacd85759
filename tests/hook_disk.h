// SPDX-License-Identifier: GPL-2.0-or-later
// A disk for tests that is the real one, but lets another writer act at a
// chosen moment of a run: just before the first call that a test picks out
// (by what it does and to which path), its action runs once.
#pragma once

#include <errno.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "host/disk.h"

class HookDisk final : public host::Disk {
 public:
  // `when` sees the call's kind ("rename", "link", "unlink", ...) and its last path.
  using When = std::function<bool(const std::string& kind, const std::string& path)>;
  HookDisk(When when, std::function<void()> action) : when_(std::move(when)), action_(std::move(action)) {}

  bool fired() const { return fired_; }
  // Links and renames between the tree below `dir` and the rest fail with
  // EXDEV, as between two file systems.
  void other_file_system(std::string dir) { other_fs_ = std::move(dir); }
  // Hard links fail with EPERM, as for a file of another owner under
  // protected hard links, or on FAT.
  void no_hard_links() { no_links_ = true; }
  // Every call it saw: its kind and its last path.
  const std::vector<std::string>& calls() const { return calls_; }

  int open(const std::string& path, int flags, mode_t mode) override {
    at("open", path);
    return real().open(path, flags, mode);
  }
  bool write(int fd, const void* data, std::size_t n) override { return real().write(fd, data, n); }
  bool write_at(int fd, std::uint64_t offset, const void* data, std::size_t n) override {
    return real().write_at(fd, offset, data, n);
  }
  bool truncate(int fd, std::uint64_t size) override { return real().truncate(fd, size); }
  bool sync(int fd, std::string_view why) override { return real().sync(fd, why); }
  bool close(int fd) override { return real().close(fd); }
  bool sync_dir(const std::string& dir, std::string_view why) override {
    at("sync_dir", dir);
    return real().sync_dir(dir, why);
  }
  int rename(const std::string& from, const std::string& to) override {
    at("rename", to);
    return crosses(from, to) ? EXDEV : real().rename(from, to);
  }
  int rename_noreplace(const std::string& from, const std::string& to) override {
    at("rename_noreplace", to);
    return crosses(from, to) ? EXDEV : real().rename_noreplace(from, to);
  }
  int link(const std::string& from, const std::string& to) override {
    at("link", to);
    if (no_links_) return EPERM;
    return crosses(from, to) ? EXDEV : real().link(from, to);
  }
  int symlink(const std::string& text, const std::string& at_path) override {
    at("symlink", at_path);
    return real().symlink(text, at_path);
  }
  int unlink(const std::string& path) override {
    at("unlink", path);
    return real().unlink(path);
  }
  int mkdir(const std::string& path, mode_t mode) override { return real().mkdir(path, mode); }
  int rmdir(const std::string& path) override { return real().rmdir(path); }
  bool set_owner(int fd, uid_t uid, gid_t gid) override { return real().set_owner(fd, uid, gid); }
  bool set_mode(int fd, mode_t mode) override { return real().set_mode(fd, mode); }
  bool set_times(int fd, const struct timespec times[2]) override { return real().set_times(fd, times); }
  bool set_link_owner(const std::string& path, uid_t uid, gid_t gid) override {
    return real().set_link_owner(path, uid, gid);
  }

 private:
  static host::Disk& real() { return host::real_disk(); }
  void at(const std::string& kind, const std::string& path) {
    calls_.push_back(kind + " " + path);
    if (fired_ || !when_(kind, path)) return;
    fired_ = true;
    action_();
  }
  bool crosses(const std::string& from, const std::string& to) const {
    auto inside = [&](const std::string& p) { return !other_fs_.empty() && p.starts_with(other_fs_ + "/"); };
    return inside(from) != inside(to);
  }
  When when_;
  std::string other_fs_;
  bool no_links_ = false;
  std::vector<std::string> calls_;
  std::function<void()> action_;
  bool fired_ = false;
};
