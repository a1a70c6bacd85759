// SPDX-License-Identifier: GPL-2.0-or-later
// Host paths ('/...') beside DOS paths, run from a working directory inside a
// mapped drive, and the spelling of the files the programs create.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "system_files_fixture.h"
#include "board_fixture.h"
#include "program_output.h"
#include "sysfile_builder.h"
#include "tarneler/apply/files_bbs.h"
#include "test_support.h"

namespace {

std::set<std::string> names_in(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

// Drive C: is t/dos and the run starts in C:\BBS; everything the programs are
// told about lies outside the drive, named by host paths in lower case.
struct HostBoard {
  TempDir t;
  std::string host;  // t/host
  std::map<std::string, std::string> env;
  HostBoard() : host(t / "host") {
    make_dirs(t / "dos/BBS");
    make_dirs(host + "/fd/netmail");
    make_dirs(host + "/out");
    make_dirs(host + "/files/utils");
    write_file(host + "/etc/tarnel.cfg",
               dos("XlistFile " + host + "/lists/allfiles.lst\nOutFile " + host + "/out/undesc.txt\n"
                   "AdoptComment No description\nFromList " + host + "/lists/other.lst\nPassword Secret\n"));
    write_file(host + "/lists/allfiles.lst",
               dos(box(1, "Utilities") + file_line("NEWUTIL.ZIP", "No description") + file_line("OLD.ZIP", "Real")));
    write_file(host + "/lists/other.lst", dos(file_line("NEWUTIL.ZIP", "A new utility")));
    write_file(host + "/files/utils/files.bbs", dos("NEWUTIL.ZIP  No description\nOLD.ZIP      Real\n"));
    write_file(host + "/fd/fd.sys", test_fd_sys(host + "/fd/netmail/", 2454, 100));
    write_file(host + "/fd/files.ra", build_files_ra({host + "/files/utils"}));
    env = {{"TARNEL_DRIVE_C", t / "dos"}, {"FD", host + "/fd"}, {"RA", host + "/fd/"}};
  }
  RunResult run(const char* program, const std::vector<std::string>& args) {
    RunResult r = run_program(program, args, t / "dos/BBS", env);
    r.out = without_banner(r.out, program == std::string(TARNEL_BIN) ? Program::Tarnel : Program::Tarneler);
    return r;
  }
};

TEST(HostPaths, BothCyclesFromInsideAMappedDrive) {
  HostBoard b;
  // The configuration named as an argument, XlistFile and OutFile; the report takes OutFile's spelling.
  RunResult r = b.run(TARNEL_BIN, {b.host + "/etc/tarnel.cfg", "-L"});
  ASSERT_EQ(r.code, 1) << r.out;
  EXPECT_NE(r.out.find("\nRunning in Log-mode - writing all to " + b.host + "/out/undesc.txt"), std::string::npos)
      << r.out;
  // The report's lock file stays beside it, as the board's beside the netmail directory.
  EXPECT_EQ(names_in(b.host + "/out"), (std::set<std::string>{"TARNEL.LCK", "undesc.txt"}));

  // --config, FD, RA, the report read back, FromList and an area directory, all host paths.
  r = b.run(TARNELER_BIN, {"--config=" + b.host + "/etc/tarnel.cfg", "-F"});
  ASSERT_EQ(r.code, 1) << r.out;
  EXPECT_EQ(read_file(b.host + "/files/utils/files.bbs"), dos("NEWUTIL.ZIP  A new utility\nOLD.ZIP      Real\n"));

  // FD in message mode: the message goes to the netmail directory FD.SYS names.
  // (the board's list still names the file: the list is made by the board software)
  r = b.run(TARNEL_BIN, {"--config=" + b.host + "/etc/tarnel.cfg", "-O"});
  EXPECT_EQ(r.code, 1) << r.out;
  EXPECT_EQ(names_in(b.host + "/fd/netmail"), std::set<std::string>{"2.msg"});
}

TEST(HostPaths, ANewFilesBbsIsCreatedAsADosBoardSpellsIt) {
  TempDir t;
  ScopedEnv c("TARNEL_DRIVE_C", t.path());
  make_dirs(t / "AREA1");
  make_dirs(t / "AREA2");
  make_dirs(t / "AREA3");
  write_file(t / "AREA1/GAME.ZIP", "x");
  write_file(t / "AREA2/files.bbs", "x");
  write_file(t / "AREA3/game.zip", "x");
  EXPECT_EQ(files_bbs_host_path("C:\\Area1\\Files.Bbs"), t / "AREA1/FILES.BBS");
  EXPECT_EQ(files_bbs_host_path("C:\\Area2\\Files.Bbs"), t / "AREA2/files.bbs");  // found in any case
  // A directory of lower-case names (or none) keeps them so.
  EXPECT_EQ(files_bbs_host_path("C:\\Area3\\Files.Bbs"), t / "AREA3/files.bbs");
}

}  // namespace
