// SPDX-License-Identifier: GPL-2.0-or-later
// Directory search by wildcard, as the DOS findfirst/findnext services gave it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace host {

struct FoundEntry {
  std::string name;       // the name as it stands in the directory
  std::string host_path;  // directory and name, ready to open
  bool directory = false;
  bool hidden = false;
  bool read_only = false;
  bool link = false;  // the name is a symbolic link (to what the other fields describe)
  std::uint64_t size = 0;
  std::int64_t mtime = 0;  // last written, seconds since 1970
};

enum class Search {
  OrdinaryFiles,  // attribute 0: no directories, no hidden files
  Everything,     // attribute 0x37: directories and hidden files too
};

// The entries that match the last component of a DOS pattern ("C:\FD\NETMAIL\*.MSG"):
// '*' stands for any run of characters, '?' for one, and case is ignored for
// A-Z/a-z. The results come by name, runs of digits compared by their value
// (2.MSG before 10.MSG).
// `readable`, when given, becomes false when the directory cannot be read
// (missing, no directory, no permission, a failing disk): no entries then
// means that nothing could be looked at, not that nothing is there; `error`,
// when given, then holds the error number.
std::vector<FoundEntry> find_files(std::string_view dos_pattern, Search what, bool* readable = nullptr,
                                   int* error = nullptr);

// The same matching on one name, for tests and callers that filter themselves.
bool wildcard_match(std::string_view pattern, std::string_view name);

// Name order of the search results.
bool name_before(std::string_view a, std::string_view b);

}  // namespace host
