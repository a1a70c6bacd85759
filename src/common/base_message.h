// SPDX-License-Identifier: GPL-2.0-or-later
// What the JAM and Squish message bases share: one message as both carry it,
// the status of an operation on a base, and the plain byte-level reading and
// writing that both readers and writers rest on.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "common/address.h"
#include "host/record_lock.h"

// One message of a base, as a tosser or an editor sees it.
struct BaseMessage {
  std::string from, to, subject;
  Address orig, dest;  // with zone and point
  // When it was written: seconds since 1 January 1970 in the local time of the
  // writer (both bases keep local time, neither keeps a zone).
  std::int64_t written = 0;
  bool is_private = false;
  bool local = false;
  bool received = false;
  // Control lines in the order the base gives them, each without its leading
  // 0x01 and without a line end: "MSGID: 2:5030/830.57 4f903477", "CHRS: CP866 2".
  std::vector<std::string> kludges;
  std::string text;  // CR line ends, as the base holds it
};

namespace base {

enum class Outcome {
  Ok,
  Missing,  // the base's files are not there
  InUse,    // another program held the lock for the whole wait
  Broken,   // the files are not a sound base; nothing was written
  Failed,   // a read or write of the disk failed
  Gone,     // the message named is no longer in the base
};

struct Status {
  Outcome outcome = Outcome::Ok;
  std::string path;    // the file the status is about
  std::string reason;  // why, in a few words
  bool ok() const { return outcome == Outcome::Ok; }
  // "path: reason", or "" when all went well.
  std::string text() const;
};

Status ok();
Status fail(Outcome outcome, std::string path, std::string reason);

// Little-endian numbers in a byte buffer.
std::uint16_t le16(const unsigned char* p);
std::uint32_t le32(const unsigned char* p);
void put16(unsigned char* p, std::uint16_t v);
void put32(unsigned char* p, std::uint32_t v);

// The zero-terminated text of a field of `size` bytes.
std::string field_text(const unsigned char* p, std::size_t size);
// Writes `text` into a field of `size` bytes, cut to size - 1, zero-filled.
void put_field(unsigned char* p, std::size_t size, std::string_view text);

// DOS date and time words <-> seconds since 1970 of the same wall-clock time.
std::int64_t from_dos(std::uint16_t date, std::uint16_t time);
void to_dos(std::int64_t local_seconds, std::uint16_t& date, std::uint16_t& time);
// The FTS-0001 date text "19 Apr 12  19:51:02" of a wall-clock time.
std::string fts_date(std::int64_t local_seconds);
// The wall-clock time of `now` where this program runs.
std::int64_t local_seconds(std::time_t now);

// A file of a base opened for reading, with its size when opened.
class ReadFile {
 public:
  ReadFile() = default;
  ReadFile(const ReadFile&) = delete;
  ReadFile& operator=(const ReadFile&) = delete;
  ~ReadFile();
  // Missing: Outcome::Missing; not a regular file, or another error: failed.
  Status open(const std::string& path);
  std::uint64_t size() const { return size_; }
  const std::string& path() const { return path_; }
  // Exactly `n` bytes at `offset`, which the caller has bounded by size().
  Status read(std::uint64_t offset, void* data, std::size_t n) const;

 private:
  int fd_ = -1;
  std::uint64_t size_ = 0;
  std::string path_;
};

// A file of a base opened through the disk seam for changes in place.
class WriteFile {
 public:
  WriteFile() = default;
  WriteFile(const WriteFile&) = delete;
  WriteFile& operator=(const WriteFile&) = delete;
  ~WriteFile();
  // An existing file, never reached through a link; or a new one (create).
  Status open(const std::string& path, bool create = false);
  // A new file of a new base; an empty one of that name that is no link
  // (made by a creation that a power cut stopped) is taken over. Any other
  // file of that name: Outcome::Broken, and it is left as it is.
  Status open_new(const std::string& path);
  Status write(std::uint64_t offset, const void* data, std::size_t n);
  Status truncate(std::uint64_t size);
  Status sync(std::string_view why);
  Status close();

 private:
  int fd_ = -1;
  std::string path_;
};

// Takes the lock a base's writers take before a change (byte 0 of `path`),
// waiting up to `wait_seconds`: ok, or in use, or why it cannot be taken.
Status lock_for_change(host::RecordLock& lock, const std::string& path, int wait_seconds);

}  // namespace base
