// SPDX-License-Identifier: GPL-2.0-or-later
// What the message base tests share: messages to write, the bytes of a
// base's files, and another program that holds a base's lock.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "common/base_message.h"
#include "test_support.h"

// A local netmail as tarnel writes its report: from Tarnel to the sysop,
// from and to the own point, with the control lines of a stored message.
inline BaseMessage report_netmail(const std::string& to, const std::string& text, std::uint32_t serial) {
  BaseMessage m;
  m.from = "Tarnel";
  m.to = to;
  m.subject = "Your Report about undescripted files";
  m.orig = Address{2, 2454, 100, 3};
  m.dest = Address{2, 2454, 100, 3};
  m.written = 1798000000 + serial;
  m.is_private = true;
  m.local = true;
  char id[64];
  std::snprintf(id, sizeof id, "MSGID: 2:2454/100.3 %x", serial);
  m.kludges = {"TOPT 3", "FMPT 3", id, "PID: tarnel 1.20", "CHRS: IBMPC 2"};
  m.text = text;
  return m;
}

// The files' bytes, by name.
inline std::map<std::string, std::string> bytes_of(const std::vector<std::string>& files) {
  std::map<std::string, std::string> out;
  for (const auto& f : files) out[f] = read_file(f);
  return out;
}

// Another program holding a classic fcntl lock on byte 0 of `path` until it
// is killed; it holds it when this returns.
class HeldLock {
 public:
  explicit HeldLock(const std::string& path) {
    int ready[2];
    if (pipe(ready) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      int fd = ::open(path.c_str(), O_RDWR);
      struct flock fl {};
      fl.l_type = F_WRLCK;
      fl.l_whence = SEEK_SET;
      fl.l_len = 1;
      char c = fd >= 0 && fcntl(fd, F_SETLK, &fl) == 0 ? 'y' : 'n';
      if (write(ready[1], &c, 1) != 1) _exit(1);
      pause();
      _exit(0);
    }
    close(ready[1]);
    char c = 'n';
    held_ = read(ready[0], &c, 1) == 1 && c == 'y';
    close(ready[0]);
  }
  ~HeldLock() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  bool held() const { return held_; }

 private:
  pid_t pid_ = -1;
  bool held_ = false;
};
