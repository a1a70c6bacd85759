// SPDX-License-Identifier: GPL-2.0-or-later
// A small board for the tests of a unit of work against power cuts, full
// disks and journals: four areas, one of them on another drive (another file
// system as the test disk has it), and a reply that describes, moves within
// and across file systems and kills, a file without a line among them.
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
#include "common/msg_header.h"
#include "host/disk.h"
#include "sysfile_builder.h"
#include "tarneler/driver.h"
#include "test_support.h"

// Drive C: holds areas 1 and 2, the netmail and the configuration; area 3 is
// on drive E:, another file system as the disk has it.
class CrashBoard {
  using path = std::filesystem::path;
 public:
  CrashBoard() {
    c_ = root_ / "C";
    e_ = root_ / "E";
    make_dirs(c_), make_dirs(e_);
    write_file(c_ + "/FD/FD.SYS", build_fd_sys({256, "C:\\FD\\NETMAIL\\", 2, 241, 123, 0, "Sysop"}));
    write_file(c_ + "/FD/FILES.RA", build_files_ra({"C:\\FILES\\A1", "C:\\FILES\\A2", "E:\\A3", "C:\\FILES\\A4"}));
    write_file(c_ + "/BBS/Tarnel.Cfg", dos("XlistFile C:\\BBS\\ALLFILES.LST\nOutFile C:\\BBS\\UNDESC.TXT\n"
                                           "AdoptComment No description\nPassword Secret\n"));
  }

  std::string area(int a) const { return a == 3 ? e_ + "/A3" : c_ + "/FILES/A" + std::to_string(a); }
  std::string reply() const { return c_ + "/FD/NETMAIL/7.MSG"; }
  std::string journal() const { return c_ + "/FD/TARNELER.JNL"; }
  const std::string& root() const { return root_.path(); }
  std::string other_fs() const { return e_; }
  bool reply_marked() const {
    std::string reply = read_file(this->reply());
    return reply.size() > msg_header::Attribute && (reply[msg_header::Attribute] & msg_header::kReceived);
  }

  void reset(bool kill_reply = false) {
    kill_reply_ = kill_reply;
    for (int a = 1; a <= 4; ++a) std::filesystem::remove_all(area(a));
    std::filesystem::remove_all(c_ + "/FD/NETMAIL");
    std::filesystem::remove(journal());
    const std::map<int, std::vector<std::string>> files = {
        {1, {"ONE.ZIP", "TWO.ZIP", "THREE.ZIP", "FOUR.ZIP", "FIVE.ZIP"}},
        {2, {"SIX.ZIP", "SEVEN.ZIP"}},
        {3, {"EIGHT.ZIP", "NINE.ZIP"}},
        {4, {"OTHER.ZIP"}}};
    for (const auto& [a, names] : files) {
      std::string bbs;
      for (const std::string& n : names) {
        write_file(area(a) + "/" + n, "bytes of " + n);
        bbs += n + std::string(13 - n.size(), ' ') + "[3] No description\n";
        // Entries of several lines: the continuation lines go where the file goes.
        if (n == "SEVEN.ZIP" || n == "THREE.ZIP") bbs += "              | second line of " + n + "\n";
      }
      write_file(area(a) + "/FILES.BBS", dos(bbs));
    }
    // A file that has no line: killing it changes no files.bbs.
    write_file(area(4) + "/GHOST.ZIP", "a file without a line");
    msg_header h;
    h.set_text(msg_header::toUserName, 36, "Tarnel");
    h.set_text(msg_header::subject, 72, "Secret");
    h.set_word(msg_header::destNet, 241);
    h.set_word(msg_header::destNode, 123);
    std::string body = box(1, "Area one") + file_line("ONE.ZIP", "No description") + "Described one\n" +
                       file_line("TWO.ZIP", "No description") + "$MOVE 2,Moved two within C\n" +
                       file_line("THREE.ZIP", "No description") + "$MOVE 3,Moved three to E\n" +
                       file_line("FOUR.ZIP", "No description") + "$KILL\n" + box(2, "Area two") +
                       file_line("SIX.ZIP", "No description") + "$KILL\n" +
                       file_line("SEVEN.ZIP", "No description") + "$MOVE 3\n" +
                       box(3, "Area three") +
                       file_line("EIGHT.ZIP", "No description") + "$MOVE 1,Eight from E\n" +
                       file_line("NINE.ZIP", "No description") + "Described nine\n" + box(4, "Area four") +
                       file_line("GHOST.ZIP", "No description") + "$KILL\n";
    write_file(reply(), std::string(reinterpret_cast<const char*>(h.bytes.data()), h.bytes.size()) + dos(body) +
                            std::string(1, '\0'));
  }

  // One run of tarneler in this process, on `disk`; its exit code.
  int run(host::Disk& disk, std::string* console = nullptr, std::vector<std::string> args = {}) const {
    host::UseDisk use(disk);
    CapturedConsole captured;
    const std::string cwd = std::filesystem::current_path();
    setenv("TARNEL_DRIVE_C", c_.c_str(), 1);
    setenv("TARNEL_DRIVE_E", e_.c_str(), 1);
    setenv("FD", "C:\\FD", 1);
    setenv("RA", "C:\\FD", 1);
    std::filesystem::current_path(c_ + "/BBS");
    args.insert(args.begin(), "tarneler");
    if (kill_reply_) args.push_back("-K");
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
    std::filesystem::current_path(cwd);
    if (console) *console = captured.out();
    return code;
  }

  // Every file of the board with its bytes (the run lock aside).
  std::map<std::string, std::string> state() const {
    std::map<std::string, std::string> files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(root_.path())) {
      if (!e.is_regular_file() || e.path().extension() == ".LCK") continue;  // the run locks aside
      files[std::filesystem::relative(e.path(), root_.path()).string()] = read_file(e.path().string());
    }
    return files;
  }

 private:
  TempDir root_;
  std::string c_, e_;
  bool kill_reply_ = false;
};

