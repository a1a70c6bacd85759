// SPDX-License-Identifier: GPL-2.0-or-later
// A file whose name holds a control byte never reaches the report or the
// netmail: a line feed in it would forge a report line, an ESC or a BEL would
// act on the sysop's terminal. It is passed over with a line that shows its
// name escaped.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "board_fixture.h"
#include "program_output.h"
#include "system_files_fixture.h"
#include "test_support.h"

namespace {

bool holds(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Every control byte, 0x01 to 0x1F and 0x7F, with the name that holds it and
// that name as the console shows it.
struct ControlName {
  std::string name, escaped;
};
std::vector<ControlName> control_names() {
  std::vector<ControlName> names;
  for (int c = 1; c <= 0x7F; c = c == 0x1F ? 0x7F : c + 1) {
    std::string escaped;
    switch (c) {
      case '\n': escaped = "\\n"; break;
      case '\r': escaped = "\\r"; break;
      case '\t': escaped = "\\t"; break;
      default: {
        char hex[8];
        std::snprintf(hex, sizeof hex, "\\x%02x", c);
        escaped = hex;
      }
    }
    names.push_back({"c" + std::string(1, char(c)) + "x.zip", "c" + escaped + "x.zip"});
  }
  return names;
}

std::string netmail_text(const std::string& dir) {
  std::string all;
  for (const auto& e : std::filesystem::directory_iterator(dir)) all += read_file(e.path().string());
  return all;
}

// The report and the message hold the clean file and none of the others.
void expect_only_the_clean_file(const std::string& report, const std::string& clean) {
  EXPECT_TRUE(holds(report, clean)) << report;
  for (const ControlName& n : control_names()) {
    EXPECT_FALSE(holds(report, n.name)) << n.escaped;
    // Nor the name's halves on a line of their own.
    EXPECT_FALSE(holds(report, "\nx.zip")) << n.escaped;
  }
}

TEST(ControlNames, LinuxAreaFilesWithAControlByteArePassedOver) {
  TempDir t;
  make_dirs(t / "netmail");
  make_dirs(t / "reports");
  write_file(t / "files/utils/CLEAN.ZIP", "clean");
  for (const ControlName& n : control_names()) write_file(t / ("files/utils/" + n.name), "x");
  write_file(t / "tarnel.cfg", dos("Netmail " + t / "netmail\nAddress 2:2454/100\nSysop Sam Sysop\n"
                                   "OutFile " + t / "reports/undesc.txt\nAdoptComment No description\n"
                                   "Area 3 " + t / "files/utils" + " Utilities\n"));
  const std::map<std::string, std::string> env{{"FD", ""}, {"RA", ""}, {"TZ", "UTC"}};
  for (const std::vector<std::string>& args : {std::vector<std::string>{"-L"}, std::vector<std::string>{"-L", "-A3"}}) {
    RunResult r = run_program(TARNEL_BIN, args, t.path(), env);
    EXPECT_EQ(r.code, 1) << r.out;
    for (const ControlName& n : control_names())
      EXPECT_TRUE(holds(r.out, "\nFile " + n.escaped + " of area 3 has a control byte in its name - passed over\n"))
          << n.escaped << r.out;
    expect_only_the_clean_file(read_file(t / "reports/undesc.txt"), "CLEAN.ZIP");
    EXPECT_TRUE(holds(r.out, "\nReported 1 files of 1 areas")) << r.out;
  }
  // Message mode: nor in the netmail.
  RunResult r = run_program(TARNEL_BIN, {"-O"}, t.path(), env);
  EXPECT_EQ(r.code, 1) << r.out;
  expect_only_the_clean_file(netmail_text(t / "netmail"), "CLEAN.ZIP");
}

TEST(ControlNames, DosAreaFilesAndListLinesWithAControlByteArePassedOver) {
  TempDir t;
  const std::map<std::string, std::string> env{{"TARNEL_DRIVE_C", t.path()}, {"FD", "C:\\FD"}, {"RA", "C:\\FD"}};
  write_file(t / "FD/FD.SYS", test_fd_sys("C:\\FD\\NETMAIL\\", 2454, 100));
  write_file(t / "FD/FILES.RA", build_files_ra({"C:\\BBS\\FILES\\UTILS"}));
  make_dirs(t / "FD/NETMAIL");
  write_file(t / "BBS/FILES/UTILS/CLEAN.ZIP", "clean");
  for (const ControlName& n : control_names()) write_file(t / ("BBS/FILES/UTILS/" + n.name), "x");
  // The areas themselves.
  write_file(t / "Tarnel.Cfg", dos("OutFile C:\\BBS\\UNDESC.TXT\nAdoptComment No description\n"));
  RunResult r = run_program(TARNEL_BIN, {"-O"}, t.path(), env);
  EXPECT_EQ(r.code, 1) << r.out;
  for (const ControlName& n : control_names())
    EXPECT_TRUE(holds(r.out, "\nFile " + n.escaped + " of area 1 has a control byte in its name - passed over\n"))
        << n.escaped << r.out;
  expect_only_the_clean_file(netmail_text(t / "FD/NETMAIL"), "CLEAN.ZIP");

  // The list of all files: its lines cannot hold a line feed, but every other control byte.
  std::string list = box(1, "Utilities") + file_line("CLEAN.ZIP", "No description");
  for (const ControlName& n : control_names())
    if (n.name.find_first_of("\n\r\t\x1A") == std::string::npos) list += file_line(n.name, "No description");
  write_file(t / "BBS/ALLFILES.LST", dos(list));
  write_file(t / "Tarnel.Cfg", dos("XlistFile C:\\BBS\\ALLFILES.LST\nOutFile C:\\BBS\\UNDESC.TXT\n"
                                   "AdoptComment No description\n"));
  for (const std::vector<std::string>& args : {std::vector<std::string>{"-L"}, std::vector<std::string>{"-L", "-A1"}}) {
    r = run_program(TARNEL_BIN, args, t.path(), env);
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_TRUE(holds(r.out, "\nFile c\\x1bx.zip of area 1 has a control byte in its name - passed over\n")) << r.out;
    EXPECT_TRUE(holds(r.out, "\nFile c\\x7fx.zip of area 1 has a control byte in its name - passed over\n")) << r.out;
    expect_only_the_clean_file(read_file(t / "BBS/UNDESC.TXT"), "CLEAN.ZIP");
  }
  // A line without a blank ends with its line end alone, which is no byte of a name.
  write_file(t / "BBS/ALLFILES.LST", dos(list + "#===Games===\n"));
  r = run_program(TARNEL_BIN, {"-L", "-A1"}, t.path(), env);
  EXPECT_EQ(r.code, 1) << r.out;
  EXPECT_TRUE(holds(read_file(t / "BBS/UNDESC.TXT"), "\r\n#===Games===\r\n")) << read_file(t / "BBS/UNDESC.TXT");
}

}  // namespace
