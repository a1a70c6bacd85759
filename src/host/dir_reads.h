// SPDX-License-Identifier: GPL-2.0-or-later
// Reading a directory's entries, and counting how often each one is read.
//
// On a board of thousands of areas side by side a lookup that reads the
// areas' parent once for each area costs as much as the rest of the run: the
// readers go through here, so that a test can see each directory read once.
#pragma once

#include <dirent.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace host {

using DirHandle = std::unique_ptr<DIR, int (*)(DIR*)>;

// opendir(3) of `path` ("" is the current directory); empty with errno set on failure.
DirHandle open_directory(const std::string& path);

// An entry as the directory holds it: its name and the type the directory
// gives for it (DT_REG, DT_DIR, DT_LNK, ..., DT_UNKNOWN where the file system
// does not tell), so that a reader stats only what it must.
struct DirEntry {
  std::string name;
  unsigned char type = DT_UNKNOWN;
};

// Every entry of the directory `path` but "." and "..", in the order read.
// False when it could not be read whole, with the errno value in `error`.
bool read_entries(const std::string& path, std::vector<DirEntry>& entries, int& error);

// While it lives, counts the directories opened for reading, by their path
// without a separator at the end (tests; one at a time).
class CountDirectoryReads {
 public:
  CountDirectoryReads();
  ~CountDirectoryReads();
  CountDirectoryReads(const CountDirectoryReads&) = delete;
  CountDirectoryReads& operator=(const CountDirectoryReads&) = delete;
  const std::map<std::string, int>& reads() const { return reads_; }

 private:
  friend DirHandle open_directory(const std::string& path);
  std::map<std::string, int> reads_;
};

}  // namespace host
