// SPDX-License-Identifier: GPL-2.0-or-later
// One run at a time on a board: an exclusive lock on a lock file.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace host {

// Holds an exclusive lock on a lock file for the life of the object. The lock
// belongs to the open file, so it goes with the process however that ends
// (SIGKILL included): a lock file left behind never blocks a later run. The
// file itself stays; removing it would let two runs lock two different files.
class RunLock {
 public:
  RunLock() = default;
  RunLock(const RunLock&) = delete;
  RunLock& operator=(const RunLock&) = delete;
  ~RunLock();  // releases the lock

  // Takes the lock on the file at `host_path`, creating the file when it is
  // missing. False when another process holds it (then busy() is true) or when
  // the file cannot be created or opened (busy() is false). Never waits. A
  // link of that name is never made into a file where it leads: one to a
  // name that is not there is no lock file (error() is kSymbolicLink).
  bool acquire(const std::string& host_path);
  // The same, but while another process holds the lock it waits for it up to
  // `seconds`, calling `on_wait` once when the wait begins. False as acquire()
  // is false; busy() then says that the lock stayed held.
  bool acquire_waiting(const std::string& host_path, int seconds, const std::function<void()>& on_wait);
  bool held() const { return fd_ >= 0; }
  // A short text the holder keeps in the lock file for the next holder: read,
  // and replaced whole and synced, while the lock is held. Empty when the
  // file holds none (or it cannot be read). A lock file reached through a
  // link, or with a second name, has no note: set_note() is false.
  std::string note() const;
  bool set_note(std::string_view text);
  bool busy() const { return busy_; }
  // Why the file could not be created or opened, for error_text().
  int error() const { return error_; }
  void release();

 private:
  int fd_ = -1;
  bool notes_ = false;  // the lock file may hold a note (see note())
  bool busy_ = false;
  int error_ = 0;
};

// How long a run waits for a lock another run holds: 60 seconds, so that two
// jobs started together both run; TARNEL_LOCK_WAIT may give fewer (a test's
// runs), never more.
int lock_wait_seconds();

}  // namespace host
