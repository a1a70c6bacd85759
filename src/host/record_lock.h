// SPDX-License-Identifier: GPL-2.0-or-later
// The lock that message base writers share: a write lock on the first byte of
// one of the base's files, taken with fcntl, as the tossers and editors that
// write JAM (.jhr) and Squish (.sqd) bases take it. Held for one change of the
// base and released at once, so that a tosser waiting for it is not kept long.
#pragma once

#include <string>

namespace host {

class RecordLock {
 public:
  RecordLock() = default;
  RecordLock(const RecordLock&) = delete;
  RecordLock& operator=(const RecordLock&) = delete;
  ~RecordLock();  // releases the lock

  // Locks byte 0 of the file at `path` for writing, waiting up to `seconds`
  // while another process holds it. False when it stayed held (busy() is
  // true) or the file cannot be opened (error() says why). The file is never
  // created: a missing base is not a base.
  bool acquire(const std::string& path, int seconds);
  bool held() const { return fd_ >= 0; }
  bool busy() const { return busy_; }
  int error() const { return error_; }
  void release();

 private:
  int fd_ = -1;
  bool busy_ = false;
  int error_ = 0;
};

}  // namespace host
