// SPDX-License-Identifier: GPL-2.0-or-later
// A disk that fails under the programs: every text file they read, made to
// fail in the middle, ends the run as the programs promise - the failure
// named, exit code 2, nothing half-written - or, for a foreign list, the run
// goes on without it.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "system_files_fixture.h"
#include "captured_console.h"
#include "board_fixture.h"
#include "common/banner.h"
#include "common/console.h"
#include "common/fatal.h"
#include "common/msg_header.h"
#include "sysfile_builder.h"
#include "tarnel/driver.h"
#include "tarneler/driver.h"
#include "read_fault.h"
#include "test_support.h"

namespace {

// The board: drive C is the test's directory, the programs run in C:\BBS.
class ReadFaultBoard {
 public:
  ReadFaultBoard() {
    write_file(root / "FD/FD.SYS", test_fd_sys("C:\\FD\\NETMAIL\\", 241, 123));
    write_file(root / "FD/FILES.RA", build_files_ra({"C:\\BBS\\AREA1"}));
    write_file(root / "BBS/Tarnel.Cfg", dos("; Settings of the board, shared by both programs\n"
                                             "XlistFile C:\\BBS\\ALLFILES.LST\n"
                                             "OutFile C:\\BBS\\UNDESC.TXT\n"
                                             "AdoptComment No description\n"
                                             "Password Secret\n"
                                             "FromList C:\\BBS\\OTHER.LST\n"
                                             "FromList C:\\BBS\\THIRD.LST\n"));
    std::string list = box(1, "Utilities") + file_line("NEWUTIL.ZIP", "No description");
    std::string lines = "NEWUTIL.ZIP  No description\nOTHER.ZIP    No description\nOLD.ZIP      No description\n";
    for (int i = 0; i < 100; ++i) {
      std::string name = "FILE" + std::to_string(i) + ".ZIP";
      list += file_line(name, "Some file");
      lines += name + std::string(13 - name.size(), ' ') + "Some file\n";
    }
    write_file(root / "BBS/ALLFILES.LST", dos(list + file_line("OTHER.ZIP", "No description")));
    write_file(root / "BBS/AREA1/FILES.BBS", dos(lines));
    for (const char* name : {"NEWUTIL.ZIP", "OTHER.ZIP", "OLD.ZIP"})
      write_file(root / (std::string("BBS/AREA1/") + name), std::string("data of ") + name);
    // The report of an earlier run in log mode.
    write_file(root / "BBS/UNDESC.TXT", dos("\n" + box(1, "Utilities") + "\n" + file_line("NEWUTIL.ZIP", "No description") +
                                            file_line("OTHER.ZIP", "No description")));
    std::string other = file_line("NEWUTIL.ZIP", "A handy utility");
    for (int i = 0; i < 50; ++i) other += file_line("ELSE" + std::to_string(i) + ".ZIP", "Not on this board");
    write_file(root / "BBS/OTHER.LST", dos(other + file_line("OTHER.ZIP", "Never read")));
    write_file(root / "BBS/THIRD.LST", dos(file_line("OTHER.ZIP", "From the third list")));
    write_file(root / "FD/NETMAIL/1.MSG", reply());
  }

  static std::string reply() {
    msg_header h;
    h.set_text(msg_header::fromUserName, 36, "Sam Sysop");
    h.set_text(msg_header::toUserName, 36, "Tarnel");
    h.set_text(msg_header::subject, 72, "Secret");
    h.set_word(msg_header::destNet, 241);
    h.set_word(msg_header::destNode, 123);
    h.set_word(msg_header::Attribute, msg_header::kPrivate);
    std::string body = "Hello Tarnel,\n\n" + box(1, "Utilities") + "\n" + file_line("NEWUTIL.ZIP", "No description") +
                       "A handy utility\n" + file_line("OLD.ZIP", "No description") + "$KILL\n";
    return std::string(reinterpret_cast<const char*>(h.bytes.data()), h.bytes.size()) + dos(body) + '\0';
  }

  // Every file of the board with its bytes.
  std::map<std::string, std::string> files() const {
    std::map<std::string, std::string> all;
    for (const auto& e : std::filesystem::recursive_directory_iterator(root.path()))
      if (!e.is_directory()) all[std::filesystem::relative(e.path(), root.path()).string()] = read_file(e.path());
    return all;
  }

  // Runs a program in a child as its main would, with reads of `fault_file`
  // failing at byte `offset`; the code is 99 when the fault was never met.
  ChildResult run(Program program, std::vector<std::string> args, const std::string& fault_file,
                  std::uint64_t offset) const {
    return in_child_with_file_limit(
        [&] {
          ScopedEnv drive("TARNEL_DRIVE_C", root.path()), fd("FD", "C:\\FD"), ra("RA", "C:\\FD");
          ScopedCwd cwd(root / "BBS");
          args.insert(args.begin(), program == Program::Tarnel ? "tarnel" : "tarneler");
          std::vector<char*> argv;
          for (std::string& a : args) argv.push_back(a.data());
          ReadFault fault(root / fault_file, offset);
          CapturedConsole console;
          TarnelerRun run;
          int code;
          try {
            code = program == Program::Tarnel ? run_tarnel(int(argv.size()), argv.data(), 1700000000)
                                              : run_tarneler(run, int(argv.size()), argv.data());
          } catch (const Fatal& f) {
            say(f.text);
            code = 2;
          }
          return ChildResult{console.out(), fault.hits() > 0 ? code : 99};
        },
        -1);
  }

  TempDir root;
};

struct Case {
  const char* what;
  Program program;
  std::vector<std::string> args;
  const char* fault_file;  // below drive C
  std::uint64_t offset;
  std::string ending;  // the last console text (before the closing credit for a run that ends well)
  int code;
  // The files that change, with their new bytes; every other file stays as it was.
  std::function<std::map<std::string, std::string>(const ReadFaultBoard&)> changed;
};

std::map<std::string, std::string> none(const ReadFaultBoard&) { return {}; }

// The system's reason that every such failure gives.
const std::string kIo = std::strerror(EIO);

const Case kCases[] = {
    {"configuration, tarnel", Program::Tarnel, {"-L"}, "BBS/Tarnel.Cfg", 80,
     "\n\nCannot read 'Tarnel.Cfg' Config-File: " + kIo + "\n", 2, none},
    {"configuration, tarneler", Program::Tarneler, {}, "BBS/Tarnel.Cfg", 80,
     "\n\nCannot read 'Tarnel.Cfg' Config-File: " + kIo + "\n", 2, none},
    {"file list", Program::Tarnel, {"-L"}, "BBS/ALLFILES.LST", 2000,
     "\n\nCannot read 'C:\\Bbs\\Allfiles.Lst' Input-File: " + kIo + "\n", 2, none},  // the old report whole
    {"report, read back into the message", Program::Tarnel, {}, "BBS/UNDESC.TXT", 200,
     "\n\nCannot read 'C:\\Bbs\\Undesc.Txt' Report-File: " + kIo + "\n", 2,
     [](const ReadFaultBoard&) {
       // The new report stands whole; no message, no half of one.
       return std::map<std::string, std::string>{
           {"BBS/UNDESC.TXT", dos("\n" + box(1, "Utilities") + "\n" + file_line("NEWUTIL.ZIP", "No description") +
                                  file_line("OTHER.ZIP", "No description"))}};
     }},
    {"report, foreign list mode", Program::Tarneler, {"-F"}, "BBS/UNDESC.TXT", 230,
     "\nCannot read 'C:\\Bbs\\Undesc.Txt' Input-File: " + kIo + "\n", 2, none},
    {"reply", Program::Tarneler, {}, "FD/NETMAIL/1.MSG", msg_header::kSize + 100,
     "\nError reading the text of the reply C:\\FD\\NETMAIL\\1.MSG: " + kIo + "\n", 2, none},  // unmarked, nothing killed
    {"files.bbs, message mode", Program::Tarneler, {}, "BBS/AREA1/FILES.BBS", 1000,
     "\ncannot read C:\\Bbs\\Area1\\Files.Bbs: " + kIo + "\n", 2, none},
    {"files.bbs, foreign list mode", Program::Tarneler, {"-F"}, "BBS/AREA1/FILES.BBS", 1000,
     "\ncannot read C:\\Bbs\\Area1\\Files.Bbs: " + kIo + "\n", 2, none},
    {"foreign list: its part before the fault counts, and the next list is read", Program::Tarneler, {"-F"},
     "BBS/OTHER.LST", 1000, "\nprocess complete\n", 1,
     [](const ReadFaultBoard& board) {
       std::string bbs = read_file(board.root / "BBS/AREA1/FILES.BBS");
       auto swap = [&](const std::string& from, const std::string& to) { bbs.replace(bbs.find(from), from.size(), to); };
       swap("NEWUTIL.ZIP  No description", "NEWUTIL.ZIP  A handy utility");
       swap("OTHER.ZIP    No description", "OTHER.ZIP    From the third list");
       return std::map<std::string, std::string>{{"BBS/AREA1/FILES.BBS", bbs}};
     }},
};

TEST(ReadFaults, EachTextFileEndsTheRunAsPromised) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    ReadFaultBoard board;
    std::map<std::string, std::string> expected = board.files();
    for (auto& [name, bytes] : c.changed(board)) expected[name] = bytes;
    // Once its configuration is read, tarneler holds the board's lock file, which stays.
    // Once it has read its configuration, each program holds the report's lock
    // file, which stays too; tarneler takes it for its clean-up, before the report
    // and the lists are read.
    if (std::string_view(c.fault_file) != "BBS/Tarnel.Cfg") {
      // It says there whether the run came to its end.
      if (c.program == Program::Tarneler)
        expected["FD/TARNELER.LCK"] = c.code == 2 ? "tarneler at work\n" : "tarneler ended cleanly\n";
      expected["BBS/TARNEL.LCK"] = "";
    }
    // The fault falls inside the file, not behind its end.
    ASSERT_LT(c.offset, read_file(board.root / c.fault_file).size());

    ChildResult r = board.run(c.program, c.args, c.fault_file, c.offset);
    EXPECT_EQ(r.code, c.code) << r.text;
    std::string out = r.text;
    // A run that ends well has the closing credit behind.
    if (std::size_t at = out.rfind(c.ending); c.code != 2 && at != std::string::npos) out.resize(at + c.ending.size());
    EXPECT_TRUE(out.ends_with(c.ending)) << r.text;
    EXPECT_EQ(board.files(), expected);
  }
}

// What the foreign list case promises in words: the failing list is named,
// and the search goes on in the next one.
TEST(ReadFaults, AForeignListThatFailsIsNamedAndTheNextIsSearched) {
  ReadFaultBoard board;
  ChildResult r = board.run(Program::Tarneler, {"-F"}, "BBS/OTHER.LST", 1000);
  EXPECT_NE(r.text.find("\nCannot read all of C:\\Bbs\\Other.Lst: " + kIo +
                        "\nSearching in list C:\\Bbs\\Third.Lst\n"),
            std::string::npos)
      << r.text;
}

}  // namespace
