// SPDX-License-Identifier: GPL-2.0-or-later
// What tells a file that is still being written from one that is finished:
// its size, time and identity, and whether it holds a zero byte.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

namespace host {

struct FileStamp {
  bool exists = false;
  std::uint64_t size = 0;
  std::int64_t modified_ns = 0;  // time of the last change, in nanoseconds since 1970
  std::uint64_t device = 0, inode = 0;
  std::time_t modified() const { return std::time_t(modified_ns / 1000000000); }
  bool operator==(const FileStamp&) const = default;
};

// The stamp of the file at `path`; `exists` is false when it cannot be looked at.
FileStamp stamp_of(const std::string& path);

// The stamp of an open file, whatever name it has meanwhile.
FileStamp stamp_of_open(int fd);

// True when the file changed within the last two seconds: a time that coarse
// may not show a change made just after it.
bool changed_lately(const FileStamp& stamp);

// True when a byte 0x00 stands in the file at or behind `offset`; false also
// when the file cannot be read.
bool holds_zero_byte(const std::string& path, std::uint64_t offset);

}  // namespace host
