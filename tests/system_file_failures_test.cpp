// SPDX-License-Identifier: GPL-2.0-or-later
// The failures a sysop meets with the mailer's and the board's system files
// and with a reply that cannot be marked: each names the file and gives the
// system's reason, so that he knows what to mend.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>

#include "board_fixture.h"
#include "common/msg_header.h"
#include "program_output.h"
#include "system_files_fixture.h"
#include "test_support.h"

namespace {

// Drive C: with FD.SYS and FILES.RA in C:\FD, one area and a netmail directory.
struct SystemBoard {
  TempDir t;
  std::map<std::string, std::string> env;
  SystemBoard() {
    env = {{"TARNEL_DRIVE_C", t.path()}, {"FD", "C:\\FD"}, {"RA", "C:\\FD"}};
    write_file(t / "FD/FD.SYS", test_fd_sys("C:\\FD\\NETMAIL\\", 2454, 100));
    write_file(t / "FD/FILES.RA", build_files_ra({"C:\\BBS\\UTILS"}));
    make_dirs(t / "FD/NETMAIL");
    write_file(t / "Tarnel.Cfg", dos("OutFile C:\\BBS\\UNDESC.TXT\nAdoptComment No description\nPassword Secret\n"));
    write_file(t / "BBS/UTILS/FILES.BBS", dos("A.ZIP        No description\n"));
    write_file(t / "BBS/UTILS/A.ZIP", "a");
  }
  RunResult run(const char* program, const std::vector<std::string>& args = {}) {
    RunResult r = run_program(program, args, t.path(), env);
    r.out = without_banner(r.out, program == std::string(TARNEL_BIN) ? Program::Tarnel : Program::Tarneler);
    return r;
  }
  // A reply to Tarnel for A.ZIP, as FTS-0001 stores it.
  void write_reply(const std::string& name) {
    msg_header h;
    h.set_text(msg_header::fromUserName, 36, "Sam Sysop");
    h.set_text(msg_header::toUserName, 36, "Tarnel");
    h.set_text(msg_header::subject, 72, "Secret");
    h.set_word(msg_header::destNet, 2454);
    h.set_word(msg_header::destNode, 100);
    h.set_word(msg_header::Attribute, msg_header::kPrivate);
    std::string body = dos("Hello Tarnel,\n\n" + box(1, "Utilities") + "\n" + file_line("A.ZIP", "No description") +
                           "A real description\n");
    write_file(t / ("FD/NETMAIL/" + name), std::string(h.raw()) + body + '\0');
  }
};

// FD.SYS or FILES.RA that is there but does not open (here a directory of
// that name, as a mistyped copy leaves it).
TEST(SystemFileFailures, ASystemFileThatDoesNotOpenSaysWhy) {
  for (const char* file : {"FD.SYS", "FILES.RA"}) {
    SystemBoard b;
    std::filesystem::remove(b.t / ("FD/" + std::string(file)));
    make_dirs(b.t / ("FD/" + std::string(file)));
    RunResult r = b.run(TARNELER_BIN);
    EXPECT_EQ(r.code, 2) << file;
    const std::string shown = file == std::string("FD.SYS") ? "C:\\Fd\\Fd.Sys" : "C:\\Fd\\Files.Ra";
    EXPECT_TRUE(r.out.ends_with("\nError opening " + shown + ": " + std::strerror(EISDIR) + "\n\n")) << r.out;
  }
  // tarnel in message mode reads FD.SYS too.
  SystemBoard b;
  std::filesystem::remove(b.t / "FD/FD.SYS");
  make_dirs(b.t / "FD/FD.SYS");
  RunResult r = b.run(TARNEL_BIN, {"-O"});
  EXPECT_EQ(r.code, 2);
  EXPECT_TRUE(r.out.ends_with("\nError opening C:\\Fd\\Fd.Sys: " + std::string(std::strerror(EISDIR)) + "\n\n"))
      << r.out;
}

// A reply whose file is read-only cannot be marked received, so it is not
// applied: the line says why, and nothing of the board changes.
TEST(SystemFileFailures, AReplyThatCannotBeMarkedSaysWhy) {
  SystemBoard b;
  b.write_reply("3.msg");
  ASSERT_EQ(chmod((b.t / "FD/NETMAIL/3.msg").c_str(), 0444), 0);
  RunResult r = b.run(TARNELER_BIN);
  EXPECT_EQ(r.code, 2);
  EXPECT_TRUE(r.out.ends_with("\nError opening 'C:\\FD\\NETMAIL\\3.msg': " + std::string(std::strerror(EACCES)) +
                              "\n"))
      << r.out;
  EXPECT_EQ(read_file(b.t / "BBS/UTILS/FILES.BBS"), dos("A.ZIP        No description\n"));
  // Once the sysop has made it writable again, it is applied.
  ASSERT_EQ(chmod((b.t / "FD/NETMAIL/3.msg").c_str(), 0644), 0);
  r = b.run(TARNELER_BIN);
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_EQ(read_file(b.t / "BBS/UTILS/FILES.BBS"), dos("A.ZIP        A real description\n"));
}

// FD.SYS or FILES.RA not found: the DOS text, then where the files were
// looked for on the host, so that a drive without its TARNEL_DRIVE_C is seen.
TEST(SystemFileFailures, ASystemFileNotFoundSaysWhereItWasLookedFor) {
  SystemBoard b;
  b.env.erase("TARNEL_DRIVE_C");  // C: is the host root now
  RunResult r = b.run(TARNELER_BIN);
  EXPECT_EQ(r.code, 2);
  EXPECT_TRUE(r.out.ends_with("\nFD.SYS was not found!\n\nCheck your enviornment for FD\nor change to directory where "
                              "your\nFD.SYS is located!\nLooked for at /FD/FD.SYS and " +
                              b.t.path() + "/FD.SYS\n"))
      << r.out;
  // Found through FD, but FILES.RA through RA is not there; without RA only the current directory is searched.
  b.env["TARNEL_DRIVE_C"] = b.t.path();
  b.env.erase("RA");
  std::filesystem::remove(b.t / "FD/FILES.RA");
  r = b.run(TARNELER_BIN);
  EXPECT_EQ(r.code, 2);
  EXPECT_TRUE(r.out.ends_with("\nFILES.RA is located!\nLooked for at " + b.t.path() + "/FILES.RA\n")) << r.out;
}

// A netmail directory that FD.SYS names but that is not there (a tosser's
// directory mistyped or not mounted) is named with the reason and the host path.
TEST(SystemFileFailures, ANetmailDirectoryThatCannotBeReadSaysWhy) {
  SystemBoard b;
  std::filesystem::remove(b.t / "FD/NETMAIL");
  RunResult r = b.run(TARNELER_BIN);
  EXPECT_EQ(r.code, 2);
  EXPECT_TRUE(r.out.ends_with("\nCannot read the netmail directory C:\\FD\\NETMAIL\\: " +
                              std::string(std::strerror(ENOENT)) + " - looked for at " + b.t.path() + "/FD/NETMAIL/\n"))
      << r.out;
}

}  // namespace
