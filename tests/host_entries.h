// SPDX-License-Identifier: GPL-2.0-or-later
// What a test looks at in a directory it wrote into: every name, and
// whether a name is a symbolic link.
#pragma once

#include <sys/stat.h>

#include <string>
#include <vector>

#include "host/dos_dir.h"

// Everything in a directory, hidden names too.
inline std::vector<std::string> names_in(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : host::find_files(dir + "/*", host::Search::Everything)) names.push_back(e.name);
  return names;
}

inline bool is_link(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}
