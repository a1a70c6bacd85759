// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/attributes.h"

#include <sys/stat.h>

#include "host/path_parts.h"

namespace host {

// Looks paths up by stat, which follows links, or lstat, which does not: a dangling link has no
// attributes, yet name_exists finds it.
Attributes attributes(const std::string& path) {
  Attributes a;
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return a;
  a.exists = true;
  a.directory = S_ISDIR(st.st_mode);
  a.hidden = name_part(path).starts_with('.');
  // Only the owner's write bit counts, whoever runs the program.
  a.read_only = !(st.st_mode & S_IWUSR);
  return a;
}

bool name_exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

}  // namespace host
