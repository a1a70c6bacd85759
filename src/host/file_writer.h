// SPDX-License-Identifier: GPL-2.0-or-later
// Files that are replaced whole, or made anew, and never seen half written;
// bytes appended behind a text.
//
// Every path here is a host path (see resolve() in dos_path.h).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "host/file_errors.h"

namespace host {

// Writes a file whose every write is checked. The file is written beside its
// target under a hidden temporary name and only takes its place when it is
// complete, so that nobody ever sees half of it: replace() puts it over the old
// file at commit(); create_new() puts it under a name that is still free at
// publish(), never over another file.
class FileWriter {
 public:
  FileWriter() = default;
  FileWriter(const FileWriter&) = delete;
  FileWriter& operator=(const FileWriter&) = delete;
  ~FileWriter();  // abandons an uncommitted file

  // The target is replaced at commit(). A target that is a symbolic link
  // stays one: the file it leads to is replaced, beside itself, when that
  // file is in the link's own directory; a link that leads anywhere else is
  // never written through (error() is kLinkLeadsOut; ELOOP for a loop).
  bool replace(const std::string& path);
  bool create_new(const std::string& beside);  // written beside `beside`, placed by publish()

  void text(std::string_view s);  // DOS text: every LF becomes CR LF
  void raw(std::string_view s);
  bool ok() const { return ok_; }

  // Flushes to disk and, for replace(), puts the file in place; false when
  // anything failed (the temporary file is then gone). The same as
  // prepare() and then put_in_place().
  bool commit();
  // The file whole on the disk under its temporary name, the target not yet
  // touched: what must be written is known to fit before anything changes.
  bool prepare();
  // After prepare() of a replace() file: the file takes the target's place,
  // and its name is synced to the disk.
  bool put_in_place();
  // After commit() of a create_new() file: gives it the name `target`.
  enum class Publish { Done, Taken, Failed };
  Publish publish(const std::string& target);
  // Removes what was written; the target (for replace()) stays as it was.
  void abandon();
  // Why replace(), create_new(), a write, commit() or publish() failed: the
  // first failure's error number, for error_text().
  int error() const { return error_; }
  // The file replace() writes: its target, or the file beside it that the
  // target's link leads to.
  const std::string& target() const { return target_; }

 private:
  void put(const char* data, std::size_t n);
  bool flush();
  bool fail_with(int error);  // keeps the first reason; false

  int fd_ = -1;
  int error_ = 0;
  bool ok_ = true;
  bool replacing_ = false;
  bool committed_ = false;
  std::string target_;
  std::string temp_;
  std::string pending_;
};

// Appends raw bytes to a file and syncs them; false when anything failed,
// also when `path` is a symbolic link.
bool append_synced(const std::string& path, std::string_view bytes);

// 0 when replace() could write a file at `path`, else why not (an error
// number for error_text()). With `probe` a temporary file is made beside it
// and removed again, so that an unwritable directory is found as well.
int replace_error(const std::string& path, bool probe);

}  // namespace host
