// SPDX-License-Identifier: GPL-2.0-or-later
// What a run says about its configuration before it works: a report file that
// would overwrite a file the run depends on, and tarneler without a password.
#include <gtest/gtest.h>

#include "system_files_fixture.h"
#include "board_fixture.h"
#include "program_output.h"
#include "sysfile_builder.h"
#include "test_support.h"

namespace {

// Runs the built programs on a throwaway board and checks what they say about a faulty
// configuration. SmallBoard lays out one area, its file list and the system files in a temporary
// directory that stands for drive C:. Its run() rewrites Tarnel.Cfg each time, so one board can
// serve several configurations in turn, and takes the banner off the output so that a test can
// compare the messages alone.
struct SmallBoard {
  TempDir t;
  std::map<std::string, std::string> env;
  SmallBoard() {
    env = {{"TARNEL_DRIVE_C", t.path()}, {"FD", "C:\\FD"}, {"RA", "C:\\FD"}};
    write_file(t / "BBS/ALLFILES.LST", dos(box(1, "Utilities") + file_line("A.ZIP", "No description")));
    write_file(t / "FD/FD.SYS", test_fd_sys("C:\\FD\\NETMAIL\\", 2454, 100));
    write_file(t / "FD/FILES.RA", build_files_ra({"C:\\BBS\\FILES\\UTILS"}));
    make_dirs(t / "FD/NETMAIL");
    // A.ZIP stands only in the list; its area directory exists but stays empty.
    make_dirs(t / "BBS/FILES/UTILS");
  }
  RunResult run(const char* program, const std::vector<std::string>& args, const std::string& cfg) {
    write_file(t / "Tarnel.Cfg", dos(cfg));
    RunResult r = run_program(program, args, t.path(), env);
    // The std::string makes this compare the text of the paths; two plain char pointers would
    // compare addresses.
    r.out = without_banner(r.out, program == std::string(TARNEL_BIN) ? Program::Tarnel : Program::Tarneler);
    return r;
  }
};

TEST(ConfigurationChecks, TheReportIsNeverWrittenOverTheConfigurationOrFdSys) {
  const std::string list = "XlistFile C:\\BBS\\ALLFILES.LST\n";
  const struct {
    std::string out_file;
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {"tarnel.cfg", {"-L"}, "\n\nOutput-File 'Tarnel.Cfg' is the Config-File\n"},
      {"C:\\TARNEL.CFG", {"-O"}, "\n\nOutput-File 'C:\\Tarnel.Cfg' is the Config-File\n"},
      {"C:\\FD\\FD.SYS", {"-L"}, "\n\nOutput-File 'C:\\Fd\\Fd.Sys' is FD.SYS\n"},
      {"C:\\BBS\\ALLFILES.LST", {"-L"}, "\n\nOutput-File 'C:\\Bbs\\Allfiles.Lst' is the Input-File\n"},
  };
  for (const auto& c : cases) {
    // A new board for each case, so a file overwritten in one cannot spoil the next.
    SmallBoard b;
    const std::string cfg = list + "OutFile " + c.out_file + "\nAdoptComment No description\n";
    const std::string fd = read_file(b.t / "FD/FD.SYS"), all = read_file(b.t / "BBS/ALLFILES.LST");
    RunResult r = b.run(TARNEL_BIN, c.args, cfg);
    EXPECT_EQ(r.code, 2) << c.out_file;
    // The refusal must be the last output. Case 1 names the file as tarnel.cfg, case 2 as
    // C:\TARNEL.CFG: neither letter case nor a missing path hides the clash.
    EXPECT_TRUE(r.out.ends_with(c.message)) << r.out;
    EXPECT_EQ(read_file(b.t / "Tarnel.Cfg"), dos(cfg)) << c.out_file;
    EXPECT_EQ(read_file(b.t / "FD/FD.SYS"), fd) << c.out_file;
    EXPECT_EQ(read_file(b.t / "BBS/ALLFILES.LST"), all) << c.out_file;
  }
}

TEST(ConfigurationChecks, TarnelerWithoutPasswordSaysSoBeforeItScans) {
  SmallBoard b;
  // The misspelt keyword is deliberate: it sets no password, so both messages are due.
  RunResult r = b.run(TARNELER_BIN, {}, "OutFile C:\\BBS\\UNDESC.TXT\nPasword Secret\n");
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out.substr(0, r.out.find("\nSearching for Mail")),
            "\nUnknown keyword 'Pasword' in line 2 of Tarnel.Cfg - ignored"
            "\nNo Password in Tarnel.Cfg - no reply can match");
  // A keyword without a value counts as no password too.
  r = b.run(TARNELER_BIN, {"--config=C:\\Tarnel.Cfg"}, "Password\n");
  EXPECT_NE(r.out.find("\nNo Password in C:\\Tarnel.Cfg - no reply can match"), std::string::npos) << r.out;
  // Foreign list mode needs no password.
  r = b.run(TARNELER_BIN, {"-F"}, "OutFile C:\\BBS\\UNDESC.TXT\n");
  EXPECT_EQ(r.out.find("No Password"), std::string::npos) << r.out;
  r = b.run(TARNELER_BIN, {}, "Password Secret\n");
  EXPECT_EQ(r.out.find("No Password"), std::string::npos) << r.out;
}

}  // namespace
