// SPDX-License-Identifier: GPL-2.0-or-later
// Runs of the built tarnel on temporary boards.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "system_files_fixture.h"
#include "board_fixture.h"
#include "program_output.h"
#include "sysfile_builder.h"
#include "tarnel/options.h"
#include "test_support.h"

namespace {

TEST(TarnelCommandLine, OptionsAndConfigurationName) {
  struct Case {
    std::vector<std::string> args;
    bool write_msg;
    int area;
    bool override, help;
    std::string config;
  } cases[] = {
      {{}, true, 0, false, false, "Tarnel.Cfg"},
      {{"-l"}, false, 0, false, false, "Tarnel.Cfg"},
      {{"/L"}, false, 0, false, false, "Tarnel.Cfg"},
      {{"-LOG", "-OVERRIDE"}, false, 0, true, false, "Tarnel.Cfg"},
      {{"-a7"}, true, 7, false, false, "Tarnel.Cfg"},
      {{"/A 12"}, true, 12, false, false, "Tarnel.Cfg"},
      {{"-A"}, true, 0, false, false, "Tarnel.Cfg"},
      {{"-A", "12"}, true, 0, false, false, "12"},
      {{"first.cfg", "my.cfg"}, true, 0, false, false, "My.Cfg"},
      {{"-X", "-O"}, true, 0, true, false, "Tarnel.Cfg"},
      {{"-?", "-L"}, true, 0, false, true, "Tarnel.Cfg"},
      {{"-h"}, true, 0, false, true, "Tarnel.Cfg"},
  };
  for (const auto& c : cases) {
    std::vector<char*> argv{const_cast<char*>("tarnel")};
    std::vector<std::string> copy = c.args;
    for (auto& a : copy) argv.push_back(a.data());
    TarnelOptions o = read_tarnel_command_line(int(argv.size()), argv.data());
    std::string what = c.args.empty() ? "(none)" : c.args[0];
    EXPECT_EQ(o.write_msg, c.write_msg) << what;
    EXPECT_EQ(o.kill_file, c.write_msg) << what;
    EXPECT_EQ(o.AREA, c.area) << what;
    EXPECT_EQ(o.override, c.override) << what;
    EXPECT_EQ(o.help, c.help) << what;
    EXPECT_EQ(o.config_name, c.config) << what;
  }
}

// A board on drive C: with its configuration in the working directory.
struct Board {
  TempDir t;
  std::map<std::string, std::string> env;
  Board(const std::string& extra_cfg = "") {
    env = {{"TARNEL_DRIVE_C", t.path()}, {"FD", "C:\\FD"}, {"TZ", "UTC"}};
    write_file(t / "Tarnel.Cfg", dos("XlistFile C:\\BBS\\ALLFILES.LST\nOutFile C:\\BBS\\UNDESC.TXT\n"
                                     "AdoptComment No description\n" + extra_cfg));
    write_file(t / "BBS/ALLFILES.LST",
               dos(box(1, "Utilities") + file_line("A.ZIP", "No description") + file_line("B.ZIP", "Real") +
                   box(2, "Games") + file_line("C.ZIP", "[3] no description yet")));
    write_file(t / "FD/FD.SYS", test_fd_sys("C:\\FD\\NETMAIL\\", 2454, 100));
    make_dirs(t / "FD/NETMAIL");
  }
  // The run, its standard output without the banner and the closing credit.
  RunResult run(std::vector<std::string> args, long limit = -1) {
    RunResult r = run_program(TARNEL_BIN, args, t.path(), env, limit);
    r.out = without_banner(r.out, Program::Tarnel);
    return r;
  }
  std::string report() { return read_file(t / "BBS/UNDESC.TXT"); }
};

const std::string kReport = "\n" + box(1, "Utilities") + "\n" + file_line("A.ZIP", "No description") + "\n" +
                            box(2, "Games") + "\n" + file_line("C.ZIP", "[3] no description yet");

TEST(TarnelRun, LogModeKeepsTheReport) {
  Board b;
  RunResult r = b.run({"-L"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out,
            "\nRunning in Log-mode - writing all to C:\\Bbs\\Undesc.Txt"
            "\nSearching for undescribe Files in C:\\Bbs\\Allfiles.Lst\n"
            "\rLine 1   \rLine 2   \rLine 3   \rLine 4    Found 1\rLine 5   \rLine 6   \rLine 7   "
            "\rLine 8   \rLine 9    Found 2"
            "\nReported 2 files of 2 areas in C:\\Bbs\\Allfiles.Lst"
            "\nprocess complete");
  EXPECT_EQ(b.report(), dos(kReport));
  EXPECT_FALSE(file_exists(b.t / "FD/NETMAIL/2.msg"));
}

// A killed tarnel leaves its temporary report; the next one removes it under
// its lock, and only its own: another program's beside it may be live.
TEST(TarnelRun, RemovesTheTemporaryReportsOfKilledRuns) {
  Board b;
  write_file(b.t / "BBS/.UNDESC.TXT.tarnel-tmp-AbC123", "half a report");
  write_file(b.t / "BBS/.UNDESC.TXT.tarnel-tmp-XyZ789", "another half");
  write_file(b.t / "BBS/.FILES.BBS.tarnel-tmp-Q1w2E3", "tarneler's");
  RunResult r = b.run({"-L", "--quiet"});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.out.find("\nRemoved 2 temporary files of an interrupted run of C:\\Bbs\\Undesc.Txt"), std::string::npos)
      << r.out;
  EXPECT_FALSE(file_exists(b.t / "BBS/.UNDESC.TXT.tarnel-tmp-AbC123"));
  EXPECT_FALSE(file_exists(b.t / "BBS/.UNDESC.TXT.tarnel-tmp-XyZ789"));
  EXPECT_TRUE(file_exists(b.t / "BBS/.FILES.BBS.tarnel-tmp-Q1w2E3"));
  EXPECT_EQ(b.report(), dos(kReport));
}

TEST(TarnelRun, NothingFoundDeletesTheReport) {
  Board b;
  write_file(b.t / "BBS/UNDESC.TXT", dos("\n" + box(1, "Utilities") + "\n" + file_line("OLD.ZIP", "No description")));
  RunResult r = b.run({"-L", "-A9"});
  EXPECT_EQ(r.code, 0);
  EXPECT_NE(r.out.find("\nSearching for Area 9 in C:\\Bbs\\Allfiles.Lst\n"), std::string::npos);
  EXPECT_FALSE(file_exists(b.t / "BBS/UNDESC.TXT"));
}

TEST(TarnelRun, SingleAreaMode) {
  Board b;
  RunResult r = b.run({"-l", "/a2"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(b.report(), dos("\n" + box(2, "Games") + "\n" + file_line("C.ZIP", "[3] no description yet")));
}

TEST(TarnelRun, MessageModeSendsTheReportAndDeletesIt) {
  Board b;
  write_file(b.t / "FD/NETMAIL/3.MSG", std::string(190, '\0'));
  RunResult r = b.run({"-O"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out.substr(0, 23), "\nRunning in Messagemode");
  EXPECT_NE(r.out.find("\nWriting message 4\nReported 2 files of 2 areas in C:\\Bbs\\Allfiles.Lst\nprocess complete"),
            std::string::npos);
  EXPECT_FALSE(file_exists(b.t / "BBS/UNDESC.TXT"));
  std::string msg = read_file(b.t / "FD/NETMAIL/4.MSG");
  ASSERT_GT(msg.size(), 190u);
  EXPECT_EQ(msg.substr(36, 10), std::string("Sam Sysop\0", 10));
  size_t body = msg.find("\x01PID: tarnel 1.20\r\n");
  ASSERT_NE(body, std::string::npos);
  EXPECT_EQ(msg.substr(body + 19), dos(kReport));
}

TEST(TarnelRun, NotAProcessDayTouchesNothing) {
  Board b("ProcessDay Xyz\n");
  remove((b.t / "FD/FD.SYS").c_str());  // not even looked for
  RunResult r = b.run({});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, "\nRunning in Messagemode\nToday no processday!\nprocess complete");
  EXPECT_FALSE(file_exists(b.t / "BBS/UNDESC.TXT"));
  // -O makes every day a process day; now the missing FD.SYS is noticed.
  r = b.run({"-O"});
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.out.find("\nFD.SYS was not found!\n"), std::string::npos);
}

TEST(TarnelRun, HelpGoesToStandardError) {
  TempDir t;
  RunResult r = run_program(TARNEL_BIN, {"-?", "-L"}, t.path());
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(without_banner(r.out, Program::Tarnel), "");
  EXPECT_EQ(r.err,
            "\nHelp-Screen:\n------------\n\nAvailable Options:\n"
            "\n         - no options will force TARNEL to run in Messagemode"
            "\n'-L'     - TARNEL will create an Outfile using 'OUTFile' in CFG-File"
            "\n'-Axx'   - xx is an Areanumber you want in your Message or Outfile"
            "\n'-O'     - overrides Processday if running in Messagmode"
            "\nLong options: --help, --version, --config=FILE, --quiet (see 'man tarnel')");
  EXPECT_EQ(run_program(TARNEL_BIN, {"/HELP"}, t.path()).err, r.err);
}

TEST(TarnelRun, FailuresEndWithCodeTwo) {
  Board b;
  RunResult r = b.run({"-L", "my.cfg"});
  EXPECT_EQ(r.code, 2);
  const std::string not_found = std::string(std::strerror(ENOENT)) + " - looked for at ";
  EXPECT_EQ(r.out, "\n\nCannot open 'My.Cfg' Config-File: " + not_found + b.t.path() + "/My.Cfg\n");
  remove((b.t / "BBS/ALLFILES.LST").c_str());
  r = b.run({"-L"});
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.out.find("\n\nCannot open 'C:\\Bbs\\Allfiles.Lst'Input-File: " + not_found + b.t.path() +
                       "/BBS/ALLFILES.LST\n"),
            std::string::npos)
      << r.out;
  // Without TARNEL_DRIVE_C, drive C: is the host's root: the line shows where
  // the report (and the lock file beside it) was looked for.
  b.env.erase("TARNEL_DRIVE_C");
  b.env["FD"] = b.t / "FD";
  r = b.run({"-L"});
  EXPECT_EQ(r.code, 2);
  EXPECT_TRUE(r.out.ends_with("\n\nCannot open 'C:\\Bbs\\Undesc.Txt' Output-File: " + not_found + "/BBS/UNDESC.TXT\n"))
      << r.out;
  Board n;
  write_file(n.t / "Tarnel.Cfg", dos("XlistFile C:\\BBS\\ALLFILES.LST\nOutFile C:\\NODIR\\UNDESC.TXT\nAdoptComment No\n"));
  r = n.run({"-L"});
  EXPECT_EQ(r.code, 2);
  // The lock file beside the report cannot be made: the report's directory is missing.
  EXPECT_NE(r.out.find("\n\nCannot open 'C:\\Nodir\\Undesc.Txt' Output-File: " + not_found + n.t.path() +
                       "/NODIR/UNDESC.TXT\n"),
            std::string::npos)
      << r.out;
  // A report in place of its own lock file would let a second run lock another file.
  write_file(n.t / "Tarnel.Cfg", dos("XlistFile C:\\BBS\\ALLFILES.LST\nOutFile C:\\BBS\\tarnel.lck\nAdoptComment No\n"));
  r = n.run({"-L"});
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.out.find("\n\nOutput-File 'C:\\Bbs\\Tarnel.Lck' is the lock file\n"), std::string::npos) << r.out;
}

TEST(TarnelRun, FullDiskKeepsTheReportAndLeavesNoMessage) {
  Board b;
  ASSERT_EQ(b.run({"-L"}).code, 1);
  long report_size = long(b.report().size());
  // Room for the report, but not for the message that carries it.
  RunResult r = b.run({"-O"}, report_size + 60);
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.out.find("\nError writing"), std::string::npos);
  EXPECT_EQ(b.report(), dos(kReport));
  EXPECT_FALSE(file_exists(b.t / "FD/NETMAIL/2.msg"));
  // The report itself cannot be written: the old report stays whole.
  r = b.run({"-L"}, 100);
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.out.find("Output-File"), std::string::npos) << r.out;
  EXPECT_EQ(b.report(), dos(kReport));
}

TEST(TarnelRun, AClosedConsoleDoesNotStopTheRun) {
  // As `tarnel -L | head -c 10`: the reader of the output is gone before the run ends.
  Board b;
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  close(fds[0]);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], 1);
    if (chdir(b.t.path().c_str()) != 0) _exit(127);
    for (const auto& [k, v] : b.env) setenv(k.c_str(), v.c_str(), 1);
    execl(TARNEL_BIN, TARNEL_BIN, "-L", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(b.report(), dos(kReport));
}

// What tarnel writes beside its report never goes through a link out of the
// report's directory: a report that is such a link, or a lock file that is a
// link to a name not there, ends the run with the link's reason and changes
// nothing where it leads. A report linked to a file beside it is written there.
TEST(TarnelCli, NothingIsWrittenThroughALinkOutOfTheReportsDirectory) {
  struct Case {
    const char* what;
    const char* link;  // below BBS/
    std::string text;
    std::string line;
  } cases[] = {
      {"the report to a file elsewhere", "UNDESC.TXT", "../ELSEWHERE/precious",
       "\n\nCannot write 'C:\\Bbs\\Undesc.Txt' Output-File: a symbolic link to a place outside its directory\n"},
      {"the report to a name not there", "UNDESC.TXT", "../ELSEWHERE/new",
       "\n\nCannot write 'C:\\Bbs\\Undesc.Txt' Output-File: a symbolic link to a place outside its directory\n"},
      {"the lock to a name not there", "TARNEL.LCK", "../ELSEWHERE/new",
       "\n\nCannot open 'C:\\Bbs\\Undesc.Txt' Output-File: a symbolic link, which is not written through\n"},
  };
  // An old report of its own, so that it is taken for one where it lies.
  const std::string theirs = dos("\n" + box(1, "Utilities") + "\n" + file_line("OLD.ZIP", "No description"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Board b;
    write_file(b.t / "ELSEWHERE/precious", theirs);
    ASSERT_EQ(symlink(c.text.c_str(), (b.t / (std::string("BBS/") + c.link)).c_str()), 0);
    RunResult r = b.run({"-L"});
    EXPECT_EQ(r.code, 2) << r.out;
    EXPECT_NE(r.out.find(c.line), std::string::npos) << r.out;
    EXPECT_EQ(read_file(b.t / "ELSEWHERE/precious"), theirs);
    EXPECT_FALSE(file_exists(b.t / "ELSEWHERE/new"));
  }
  Board beside;
  ASSERT_EQ(symlink("undesc.real", (beside.t / "BBS/UNDESC.TXT").c_str()), 0);
  RunResult r = beside.run({"-L"});
  EXPECT_EQ(r.code, 1) << r.out;
  EXPECT_EQ(read_file(beside.t / "BBS/undesc.real"), dos(kReport));
}

}  // namespace

namespace {

// One line of what the run found, also in the quiet log that cron mails.
TEST(TarnelRun, EndsWithTheLineOfWhatItFound) {
  const std::string in_list = " in C:\\Bbs\\Allfiles.Lst\nprocess complete";
  const struct {
    std::vector<std::string> args;
    int code;
    std::string end;
  } cases[] = {
      {{"-L"}, 1, "\nReported 2 files of 2 areas" + in_list},
      {{"-L", "--quiet"}, 1, "\nReported 2 files of 2 areas" + in_list},
      {{"-O"}, 1, "\nWriting message 2\nReported 2 files of 2 areas" + in_list},
      {{"-O", "--quiet"}, 1, "\nWriting message 2\nReported 2 files of 2 areas" + in_list},
      {{"-L", "-A2"}, 1, "\nReported 1 files of 1 areas" + in_list},
      {{"-L", "-A9"}, 0, "\nReported 0 files of 0 areas" + in_list},
  };
  for (const auto& c : cases) {
    Board b;
    RunResult r = b.run(c.args);
    EXPECT_EQ(r.code, c.code) << c.args[0] << " " << c.args.back();
    EXPECT_TRUE(r.out.ends_with(c.end)) << r.out;
  }
  Board b;
  RunResult quiet = b.run({"-L", "--quiet"});
  EXPECT_EQ(quiet.out,
            "\nRunning in Log-mode - writing all to C:\\Bbs\\Undesc.Txt"
            "\nSearching for undescribe Files in C:\\Bbs\\Allfiles.Lst\n"
            "\nReported 2 files of 2 areas" + in_list);
}

// A list with its boxes drawn in other characters, or a list that is no list
// of all files at all, gives 0 - and now a line that says why.
TEST(TarnelRun, ListWithoutAnAreaHeaderIsNamed) {
  const std::string warning =
      "\nNo area header found in C:\\Bbs\\Allfiles.Lst - is it the list of all files?\nReported 0 files of 0 areas";
  for (const std::string& list :
       {file_line("A.ZIP", "No description"),
        std::string("+---+\n| Area   1 : Utilities |\n+---+\n") + file_line("A.ZIP", "No description"),
        std::string()}) {
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{{"-L"}, {"-L", "-A1"}}) {
      Board b;
      write_file(b.t / "BBS/ALLFILES.LST", dos(list));
      RunResult r = b.run(args);
      EXPECT_EQ(r.code, 0);
      EXPECT_NE(r.out.find(warning), std::string::npos) << r.out;
    }
  }
  // A list converted to UTF-8 on its way has its boxes read all the same.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{{"-L"}, {"-L", "-A1"}}) {
    Board b;
    write_file(b.t / "BBS/ALLFILES.LST", dos(host::cp437_to_utf8(box(1, "Utilities")) + file_line("A.ZIP", "No description")));
    RunResult r = b.run(args);
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_EQ(r.out.find("No area header"), std::string::npos) << r.out;
  }
  // A list with boxes but nothing undescribed: no such line.
  Board b;
  write_file(b.t / "BBS/ALLFILES.LST", dos(box(1, "Utilities") + file_line("A.ZIP", "Real")));
  RunResult r = b.run({"-L"});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out.find("No area header"), std::string::npos) << r.out;
}

TEST(TarnelRun, ConfigurationWithoutAdoptCommentIsNamed) {
  Board b;
  write_file(b.t / "Tarnel.Cfg", dos("XlistFile C:\\BBS\\ALLFILES.LST\nOutFile C:\\BBS\\UNDESC.TXT\n"));
  RunResult r = b.run({"-L"});
  EXPECT_EQ(r.code, 0);
  EXPECT_NE(r.out.find("\nNo AdoptComment in Tarnel.Cfg - no file can be found undescribed\n"), std::string::npos)
      << r.out;
  // One area's every file needs no adopt comment.
  r = b.run({"-L", "-A1"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out.find("No AdoptComment"), std::string::npos) << r.out;
}

}  // namespace
