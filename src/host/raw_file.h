// SPDX-License-Identifier: GPL-2.0-or-later
// Files read and written as raw bytes: the start of a file, or bytes at given
// offsets (a message's header, a reply's mark).
//
// Every path here is a host path (see resolve() in dos_path.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "host/file_errors.h"

namespace host {

// Up to `max` bytes from the start of a regular file; nothing when it cannot
// be opened or read, with the error number in `error` when it is given.
std::optional<std::string> read_raw(const std::string& path, std::size_t max, int* error = nullptr);

// A regular file opened with open()'s `flags` (a FIFO or a device of that name
// neither blocks nor opens); -1 when it cannot be opened, with errno set
// (EISDIR for a directory). The caller closes it.
int open_regular(const std::string& path, int flags);
// Up to `max` bytes from the file position of `fd`, which is closed then;
// nothing when `fd` is -1 or reading fails, with errno set.
std::optional<std::string> read_start_and_close(int fd, std::size_t max);

// A file opened for reading and writing raw bytes at given offsets. As on DOS,
// a read-only file does not open for writing, whoever runs the program; nor
// does a symbolic link (error() is kSymbolicLink), wherever it leads.
class RawFile {
 public:
  RawFile() = default;
  RawFile(const RawFile&) = delete;
  RawFile& operator=(const RawFile&) = delete;
  ~RawFile();
  bool open(const std::string& path, bool for_writing);
  std::size_t read_at(std::uint64_t offset, void* data, std::size_t n);
  bool write_at(std::uint64_t offset, const void* data, std::size_t n);
  bool close();  // false when the data could not be flushed to disk
  // The descriptor while it is open, else -1 (for stamp_of_open(), whatever
  // name the file has meanwhile).
  int descriptor() const { return fd_; }
  // Why open(), write_at() or close() failed, for error_text().
  int error() const { return error_; }

 private:
  int fd_ = -1;
  bool written_ = false;
  int error_ = 0;
};

}  // namespace host
