// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/dir_reads.h"

#include <errno.h>

#include <string_view>

namespace host {
namespace {

// Opens and lists directories, and tallies the opens while a CountDirectoryReads lives. That
// object registers itself in one static pointer, through which open_directory() adds to its map.
CountDirectoryReads*& counting() {
  static CountDirectoryReads* current = nullptr;
  return current;
}

}  // namespace

DirHandle open_directory(const std::string& path) {
  if (CountDirectoryReads* c = counting()) {
    std::string key = path.empty() ? "." : path;
    while (key.size() > 1 && key.back() == '/') key.pop_back();
    ++c->reads_[key];
  }
  return DirHandle(opendir(path.empty() ? "." : path.c_str()), closedir);
}

bool read_entries(const std::string& path, std::vector<DirEntry>& entries, int& error) {
  DirHandle d = open_directory(path);
  if (!d) {
    error = errno;
    return false;
  }
  for (;;) {
    // readdir() gives null both at the end and on failure. Only an errno cleared before each call
    // tells them apart: 0 then means the end.
    errno = 0;
    const dirent* e = readdir(d.get());
    if (!e) break;
    const std::string_view name(e->d_name);
    if (name != "." && name != "..") entries.push_back({std::string(name), e->d_type});
  }
  error = errno;
  return error == 0;
}

CountDirectoryReads::CountDirectoryReads() { counting() = this; }
CountDirectoryReads::~CountDirectoryReads() { counting() = nullptr; }

}  // namespace host
