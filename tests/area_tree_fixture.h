// SPDX-License-Identifier: GPL-2.0-or-later
// Test fixture: a board's area directories on a temporary drive D:.
#pragma once

#include <sys/stat.h>

#include <string>

#include "common/system_files.h"
#include "test_support.h"

class AreaTree {
 public:
  AreaTree() : drive_("TARNEL_DRIVE_D", root_.path()) {}

  // Area `n` gets the DOS directory `dos_dir` (D:\AREA1); its host directory is
  // made when `host_dir` is given.
  void area(int n, const std::string& dos_dir, const std::string& host_dir = "") {
    areas.dirs[n - 1] = dos_dir;
    if (!host_dir.empty()) make_dirs(host(host_dir));
  }
  std::string host(const std::string& relative) const { return root_ / relative; }
  void put(const std::string& relative, const std::string& data) const { write_file(host(relative), data); }
  std::string get(const std::string& relative) const { return read_file(host(relative)); }
  bool has(const std::string& relative) const { return file_exists(host(relative)); }
  void read_only(const std::string& relative) const { chmod(host(relative).c_str(), 0444); }
  const std::string& root() const { return root_.path(); }

  AreaTable areas;

 private:
  TempDir root_;
  ScopedEnv drive_;
};
