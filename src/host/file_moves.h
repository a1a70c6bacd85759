// SPDX-License-Identifier: GPL-2.0-or-later
// Files moved between directories, and deleted, so that a file is never
// lost nor left in two places: across file systems as well, and a symbolic
// link as a link.
//
// Every path here is a host path (see resolve() in dos_path.h).
#pragma once

#include <cstdint>
#include <string>

namespace host {

// Deletes a file; never a directory nor a read-only file. True when it is gone.
bool remove_file(const std::string& path);

// True when both paths name one existing file on the host.
bool same_file(const std::string& a, const std::string& b);

// A move that never replaces a file, in two halves, so that a unit of work
// can put many files in and sync each directory once before any source goes.
// put_copy() gives the file the name `target` as well: a hard link on one
// file system, else a copy written beside the target under a temporary name,
// synced, and linked (or renamed without replacing) into place. A link moves
// as a link, made anew when its text would not reach its file from the
// target. The source stays, except where one file system makes no hard link
// (`source_gone`): there the file is renamed without replacing, its new name
// synced at once. `Taken`: something of that name is there, and it is left
// as it is.
struct PutCopy {
  enum class Result { Done, Taken, Failed } result = Result::Failed;
  std::uint64_t device = 0, inode = 0;  // what `target` names now (not following a link)
  std::uint64_t source_device = 0, source_inode = 0;  // what `source` named
  // Renamed, where no second name could be made: the source is gone already.
  bool source_gone = false;
};
PutCopy put_copy(const std::string& source, const std::string& target);

// True when `path` names this very entry still (not following a link).
bool is_entry(const std::string& path, std::uint64_t device, std::uint64_t inode);

// True when `target` is `source`'s copy: the same file, or both regular
// files of one size and the same bytes.
bool holds_copy_of(const std::string& target, const std::string& source);

}  // namespace host
