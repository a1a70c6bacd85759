// SPDX-License-Identifier: GPL-2.0-or-later
// What a failed run says: the file, the system's reason, where a DOS path was
// looked for, and a last line that ends with its line break.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "board_fixture.h"
#include "program_output.h"
#include "system_files_fixture.h"
#include "test_support.h"

namespace {

// Drive C: with one area and a report naming one of its files, which a
// foreign list describes.
struct AreaBoard {
  TempDir t;
  std::map<std::string, std::string> env;
  AreaBoard() {
    env = {{"TARNEL_DRIVE_C", t.path()}, {"FD", "C:\\FD"}, {"RA", "C:\\FD"}};
    write_file(t / "FD/FD.SYS", test_fd_sys("C:\\FD\\NETMAIL\\", 2454, 100));
    write_file(t / "FD/FILES.RA", build_files_ra({"C:\\BBS\\UTILS"}));
    make_dirs(t / "FD/NETMAIL");
    write_file(t / "Tarnel.Cfg", dos("OutFile C:\\BBS\\UNDESC.TXT\nAdoptComment No description\n"
                                     "Password Secret\nFromList C:\\BBS\\OTHER.LST\n"));
    write_file(t / "BBS/UNDESC.TXT", dos("\n" + box(1, "Utilities") + "\n" + file_line("A.ZIP", "No description")));
    write_file(t / "BBS/OTHER.LST", dos(file_line("A.ZIP", "A real description")));
    write_file(t / "BBS/UTILS/FILES.BBS", dos("A.ZIP        No description\n"));
  }
  RunResult run(const char* program, const std::vector<std::string>& args) {
    RunResult r = run_program(program, args, t.path(), env);
    r.out = without_banner(r.out, program == std::string(TARNEL_BIN) ? Program::Tarnel : Program::Tarneler);
    return r;
  }
};

// A files.bbs that can be read but not written is no file that "cannot open".
TEST(FailureLines, AnAreaThatCannotBeWrittenSaysWhy) {
  AreaBoard b;
  const std::string before = read_file(b.t / "BBS/UTILS/FILES.BBS");
  ASSERT_EQ(chmod((b.t / "BBS/UTILS/FILES.BBS").c_str(), 0444), 0);
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{{"-F"}, {"-F", "--dry-run"}}) {
    RunResult r = b.run(TARNELER_BIN, args);
    EXPECT_EQ(r.code, 2) << args.back();
    EXPECT_TRUE(r.out.ends_with("\ncannot write C:\\Bbs\\Utils\\Files.Bbs: " + std::string(std::strerror(EACCES)) +
                                "\n"))
        << r.out;
    EXPECT_EQ(read_file(b.t / "BBS/UTILS/FILES.BBS"), before);
  }
}

// tarnel's message into a netmail directory that is not there names the
// message file and where it was looked for.
TEST(FailureLines, TheReportMessageThatCannotBeWrittenIsNamed) {
  AreaBoard b;
  write_file(b.t / "FD/FD.SYS", test_fd_sys("C:\\FD\\GONE\\", 2454, 100));
  write_file(b.t / "Tarnel.Cfg", dos("XlistFile C:\\BBS\\UNDESC.TXT\nOutFile C:\\BBS\\REPORT.TXT\n"
                                     "AdoptComment No description\n"));
  RunResult r = b.run(TARNEL_BIN, {"-O"});
  EXPECT_EQ(r.code, 2);
  EXPECT_TRUE(r.out.ends_with("\nError opening File C:\\Fd\\Gone\\2.Msg: " + std::string(std::strerror(ENOENT)) +
                              " - looked for at " + b.t.path() + "/FD/GONE/2.msg\n\n"))
      << r.out;
}

// The lock file that cannot be made says why.
TEST(FailureLines, TheLockFileThatCannotBeMadeSaysWhy) {
  AreaBoard b;
  make_dirs(b.t / "FD/TARNELER.LCK");
  RunResult r = b.run(TARNELER_BIN, {});
  EXPECT_EQ(r.code, 2);
  EXPECT_TRUE(r.out.ends_with("\nCannot open the lock file C:\\Fd\\Tarneler.Lck: " + std::string(std::strerror(EISDIR)) +
                              "\n"))
      << r.out;
}

// Failures whose text ends without a line break still end the run's last line.
TEST(FailureLines, TheLastLineOfAFailedRunEndsWithALineBreak) {
  AreaBoard b;
  write_file(b.t / "FD/FD.SYS", test_fd_sys("C:\\FD\\GONE\\", 2454, 100));
  RunResult r = b.run(TARNELER_BIN, {});
  EXPECT_EQ(r.code, 2);
  EXPECT_TRUE(r.out.ends_with("\nCannot read the netmail directory C:\\FD\\GONE\\: " + std::string(std::strerror(ENOENT)) +
                              " - looked for at " + b.t.path() + "/FD/GONE/\n"))
      << r.out;
}

// An editor on another system may put a UTF-8 byte order mark in front of
// the first keyword: it is passed over, and the keyword is read.
TEST(FailureLines, AByteOrderMarkBeforeTheConfigurationIsPassedOver) {
  AreaBoard b;
  write_file(b.t / "Tarnel.Cfg", "\xEF\xBB\xBF" + dos("OutFile C:\\BBS\\UNDESC.TXT\nAdoptComment No description\n"
                                                       "FromList C:\\BBS\\OTHER.LST\n"));
  RunResult r = b.run(TARNELER_BIN, {"-F"});
  EXPECT_EQ(r.code, 1) << r.out;
  EXPECT_EQ(r.out.find("Unknown keyword"), std::string::npos) << r.out;
  EXPECT_EQ(read_file(b.t / "BBS/UTILS/FILES.BBS"), dos("A.ZIP        A real description\n"));
}

}  // namespace
