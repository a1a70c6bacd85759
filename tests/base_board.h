// SPDX-License-Identifier: GPL-2.0-or-later
// A Linux-native board whose netmail is a JAM or Squish base, for the tests
// of tarneler's replies in a base: one area of three files, and a base that
// holds the report, the sysop's reply to it and messages that are no reply.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "board_fixture.h"
#include "captured_console.h"
#include "common/console.h"
#include "common/fatal.h"
#include "common/jam_base.h"
#include "common/squish_base.h"
#include "host/disk.h"
#include "jam_check.h"
#include "squish_check.h"
#include "tarneler/driver.h"
#include "test_support.h"

enum class BaseKind { Jam, Squish };

inline const char* kind_name(BaseKind k) { return k == BaseKind::Jam ? "Jam" : "Squish"; }

// What a test needs of a message in the base, whichever kind.
struct SeenMessage {
  std::string from, to, subject;
  Address orig, dest;
  bool received = false, deleted = false;
  std::uint32_t id = 0;        // JAM: MessageNumber; Squish: UMSGID
  std::uint32_t reply_to = 0;  // JAM: ReplyTo (a number); Squish: replyto (a UMSGID)
  std::vector<std::uint32_t> replies;  // JAM: Reply1st and the ReplyNext chain; Squish: replies[]
  std::vector<std::string> kludges;
  std::string text;
};

inline std::string cr_lines(std::string text) {
  for (char& c : text)
    if (c == '\n') c = '\r';
  return text;
}

class BaseBoard {
 public:
  explicit BaseBoard(BaseKind kind, const std::string& extra_config = "") : kind_(kind) {
    base_ = root_ / "msgbase/NETMAIL";
    make_dirs(root_ / "msgbase");
    write_file(root_ / "tarnel.cfg",
               dos("Netmail " + base_ + (kind == BaseKind::Jam ? " JAM\n" : " Squish\n") +
                   "Address 2:2454/100\nSysop Sam Sysop\nOutFile " + root_ / "reports/undesc.txt\n"
                   "AdoptComment No description\nPassword SECRET\nArea 1 " + area() + " Utilities\n" + extra_config));
    make_dirs(root_ / "reports");
    for (const char* f : {"NEWUTIL.ZIP", "OLD.ZIP", "KEEP.ZIP"}) write_file(area() + "/" + f, f);
    write_file(area() + "/files.bbs",
               dos("NEWUTIL.ZIP  No description\nOLD.ZIP      No description\nKEEP.ZIP     No description\n"));
    if (kind == BaseKind::Jam) {
      EXPECT_TRUE(jam::Base::create(base_, 1798000000).ok());
    } else {
      EXPECT_TRUE(squish::Base::create(base_).ok());
    }
    // The report, a reply for another node, one whose subject is the editor's,
    // the reply, and an older reply received already.
    append(message("Tarnel", "Sam Sysop", "Your Report about undescripted files", {2, 2454, 100, 0},
                   "MSGID: 2:2454/100 5f000001", reply_text()));
    append(message("Sam Sysop", "Tarnel", "SECRET", {2, 2454, 999, 0}, "MSGID: 2:2454/101 5f000002", reply_text()));
    append(message("Sam Sysop", "Tarnel", "Re: Your Report about undescripted files", {2, 2454, 100, 0},
                   "MSGID: 2:2454/101 5f000003", reply_text()));
    append(message("Sam Sysop", "Tarnel", "Secret", {2, 2454, 100, 0}, "MSGID: 2:2454/101 5f000004", reply_text()));
    BaseMessage old = message("Sam Sysop", "Tarnel", "SECRET", {2, 2454, 100, 0}, "MSGID: 2:2454/101 5f000005",
                              cr_lines(box(1, "Utilities") + file_line("KEEP.ZIP", "No description") + "Old answer\n"));
    old.received = true;
    append(old);
  }

  // The sysop's answers: a description, a kill, and a file line left without one.
  static std::string reply_text() {
    return cr_lines(" > Tarnel's report\n\n" + box(1, "Utilities") + file_line("NEWUTIL.ZIP", "No description") +
                    "A handy new utility\n" + file_line("OLD.ZIP", "No description") + "$KILL\n" +
                    file_line("KEEP.ZIP", "No description"));
  }
  static BaseMessage message(const std::string& from, const std::string& to, const std::string& subject,
                             const Address& dest, const std::string& msgid, const std::string& text) {
    BaseMessage m;
    m.from = from;
    m.to = to;
    m.subject = subject;
    m.orig = from == "Tarnel" ? Address{2, 2454, 100, 0} : Address{2, 2454, 101, 0};
    m.dest = dest;
    m.written = 1798000000;
    m.is_private = true;
    m.kludges = {msgid, "CHRS: IBMPC 2"};
    m.text = text;
    return m;
  }
  void append(const BaseMessage& m) {
    bool ok = kind_ == BaseKind::Jam ? jam::Base(base_).append(m, 0).ok() : squish::Base(base_).append(m, 0).ok();
    EXPECT_TRUE(ok);
  }

  // Place 3 (number 4) is the reply; 4 the one received already.
  static constexpr std::size_t kReply = 3;

  std::string area() const { return root_ / "files/utils"; }
  const std::string& base() const { return base_; }
  std::string dir() const { return root_ / "msgbase"; }
  const std::string& root() const { return root_.path(); }
  std::vector<std::string> base_files() const {
    if (kind_ == BaseKind::Jam) return {base_ + ".jhr", base_ + ".jdt", base_ + ".jdx", base_ + ".jlr"};
    return {base_ + ".sqd", base_ + ".sqi"};
  }
  std::string check(bool after_cut = false) const {
    return kind_ == BaseKind::Jam ? jam_check::check(base_, after_cut) : squish_check::check(base_, after_cut);
  }

  // The base's messages as our reader gives them; empty when it does not read.
  std::vector<SeenMessage> messages() const {
    std::vector<SeenMessage> out;
    if (kind_ == BaseKind::Jam) {
      jam::Base b(base_);
      if (!b.open().ok()) return out;
      std::vector<jam::Message> all(b.size());
      for (std::size_t i = 0; i < b.size(); ++i)
        if (!b.read(i, all[i]).ok()) return {};
      for (const jam::Message& m : all) {
        SeenMessage s = seen(m);
        s.deleted = m.attributes & jam::kDeleted;
        s.id = m.number;
        s.reply_to = m.reply_to;
        for (std::uint32_t n = m.reply_1st; n != 0 && s.replies.size() <= all.size();
             n = n - b.base_number() < all.size() ? all[n - b.base_number()].reply_next : 0)
          s.replies.push_back(n);
        out.push_back(s);
      }
      return out;
    }
    squish::Base b(base_);
    if (!b.open().ok()) return out;
    for (std::size_t i = 0; i < b.size(); ++i) {
      squish::Message m;
      if (!b.read(i, m).ok()) return {};
      SeenMessage s = seen(m);
      s.id = m.umsgid;
      s.reply_to = m.replyto;
      for (std::uint32_t r : m.replies)
        if (r) s.replies.push_back(r);
      out.push_back(s);
    }
    return out;
  }

  // One run of tarneler in this process, on `disk`; its exit code.
  int run(host::Disk& disk, std::string* console = nullptr, std::vector<std::string> args = {}) const {
    host::UseDisk use(disk);
    CapturedConsole captured;
    setenv("FD", "", 1);
    setenv("RA", root_.path().c_str(), 1);
    args.insert(args.begin(), {"tarneler", "--config=" + root_ / "tarnel.cfg"});
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    int code;
    try {
      TarnelerRun run;
      code = run_tarneler(run, int(argv.size()), argv.data());
    } catch (const Fatal& f) {
      say(f.text);  // as main prints it
      code = 2;
    }
    if (console) *console = captured.out();
    return code;
  }
  // The same as another program: the tarneler binary.
  RunResult run_program_(const std::vector<std::string>& args = {}, std::map<std::string, std::string> env = {}) const {
    std::vector<std::string> all = {"--config=" + root_ / "tarnel.cfg"};
    all.insert(all.end(), args.begin(), args.end());
    env.insert({{"FD", ""}, {"RA", root_.path()}});
    return run_program(TARNELER_BIN, all, root_.path(), env);
  }

 private:
  static SeenMessage seen(const BaseMessage& m) {
    SeenMessage s;
    s.from = m.from, s.to = m.to, s.subject = m.subject, s.orig = m.orig, s.dest = m.dest;
    s.received = m.received, s.kludges = m.kludges, s.text = m.text;
    return s;
  }
  TempDir root_;
  std::string base_;
  BaseKind kind_;
};
