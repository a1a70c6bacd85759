// SPDX-License-Identifier: GPL-2.0-or-later
// What reading the files inside archives needs from the host: a file opened
// by descriptor, a private temporary directory, and an outside program (the
// `arj` unpacker) run without a shell.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace host {

// A regular file opened for reading (a FIFO or device of that name neither
// blocks nor opens); -1 when it cannot be opened. The caller closes it.
int open_for_reading(const std::string& path);
void close_file(int fd);
// Reads up to `n` bytes at the file position; -1 on a read error.
long read_some(int fd, void* data, std::size_t n);
// Moves the file position as lseek does (whence: SEEK_SET, SEEK_CUR, SEEK_END); -1 on failure.
long long seek_file(int fd, long long offset, int whence);
// Up to `n` bytes from `offset` on (fewer at the end of the file), the file
// position unmoved; -1 on a read error.
long read_at(int fd, std::uint64_t offset, void* data, std::size_t n);
// Up to `n` bytes from the start of the file, the file position unmoved.
std::string read_head(int fd, std::size_t n);
// The file's size; nothing when it cannot be known.
std::optional<std::uint64_t> file_size(int fd);

// The C library looks at the time zone file again at every conversion of a
// time to local time while TZ is not set, and the archive readers convert the
// time of every member. This names the system's zone in TZ, so that it is
// read once; a TZ that is set stays.
void keep_time_zone();

// Up to `max` bytes of the regular file `path`, which must not be a link;
// nothing when there is no such file.
std::optional<std::string> read_plain_file(const std::string& path, std::size_t max);

// The path of an executable named `name` in $PATH, or nothing.
std::optional<std::string> find_program(const std::string& name);

// Runs `program` with the argument vector `args` (args[0] is the name the
// program sees), with no shell in between: its standard input is /dev/null,
// its output goes nowhere, no file it writes can grow beyond `max_file_size`
// bytes, and it is stopped after `seconds`. Gives its exit code (127 when the
// program could not be run), or -1 when no process could be made, or it was
// stopped or died from a signal.
int run_quietly(const std::string& program, const std::vector<std::string>& args, std::uint64_t max_file_size,
                int seconds);

// A directory of the program's own under $TMPDIR (else /tmp), readable by its
// owner only, named with the process id (tarneler-arj-PID-XXXXXX), removed
// with the files in it when the object goes, or by an ending signal, which
// first stops an outside program run by run_quietly() that may still write
// into it. `file` names the file that is expected in it (kept for callers;
// the whole directory is emptied either way).
class PrivateDir {
 public:
  PrivateDir();
  ~PrivateDir();
  PrivateDir(const PrivateDir&) = delete;
  PrivateDir& operator=(const PrivateDir&) = delete;
  bool ok() const { return !path_.empty(); }
  const std::string& path() const { return path_; }
  void expect(const std::string& file);

 private:
  std::string path_;
};

// Removes the private directories (above) that runs of this user left when
// they were killed: only those whose process is gone. Gives their number.
int remove_stale_private_dirs();
// Where they are: $TMPDIR, else /tmp.
std::string private_dir_root();

}  // namespace host
