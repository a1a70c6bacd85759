// SPDX-License-Identifier: GPL-2.0-or-later
// tarnel and tarneler started together on one board, as two cron jobs of the
// same minute start them: neither meets the other's temporary files, and both
// do their work.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "board_fixture.h"
#include "common/msg_header.h"
#include "host/run_lock.h"
#include "sysfile_builder.h"
#include "test_support.h"

namespace {

// A board with a large file list, every file still undescribed, and a reply
// for tarneler in the netmail directory. The report goes into a directory
// of its own, which tarneler looks after too.
class TogetherBoard {
 public:
  TogetherBoard() {
    write_file(t / "FD/FD.SYS", build_fd_sys({256, "C:\\FD\\NETMAIL\\", 2, 241, 123, 0, "Sysop"}));
    write_file(t / "FD/FILES.RA", build_files_ra({"C:\\BBS\\AREA1"}));
    write_file(t / "BBS/Tarnel.Cfg", dos("XlistFile C:\\BBS\\ALLFILES.LST\nOutFile C:\\BBS\\UNDESC.TXT\n"
                                          "AdoptComment No description\nPassword Secret\n"));
    std::string list = box(1, "Utilities");
    for (int i = 0; i < 150000; ++i) list += file_line("F" + std::to_string(i) + ".ZIP", "No description");
    write_file(t / "BBS/ALLFILES.LST", dos(list));
    write_file(t / "BBS/AREA1/FILES.BBS", dos("GOOD.ZIP     No description\n"));
    write_file(t / "BBS/AREA1/GOOD.ZIP", "good");
  }

  // Puts back both the reply and the undescribed FILES.BBS, so that every trial starts from the
  // same state. The addressee, the password as subject and 241/123 as in FD.SYS make it a reply
  // for this board.
  void put_reply() const {
    msg_header h;
    h.set_text(msg_header::toUserName, 36, "Tarnel");
    h.set_text(msg_header::subject, 72, "Secret");
    h.set_word(msg_header::destNet, 241);
    h.set_word(msg_header::destNode, 123);
    std::string body = box(1, "Utilities") + "\n" + file_line("GOOD.ZIP", "No description") + "A good file\n";
    // The message text ends with a NUL byte after the DOS line ends.
    write_file(t / "FD/NETMAIL/1.MSG", std::string(h.raw()) + dos(body) + '\0');
    write_file(t / "BBS/AREA1/FILES.BBS", dos("GOOD.ZIP     No description\n"));
  }

  // Starts a program with its output into `log`.
  pid_t start(const char* program, const std::vector<std::string>& args, const std::string& log) const {
    pid_t pid = fork();
    if (pid == 0) {
      int null = open("/dev/null", O_RDONLY), out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      // Output and errors share one open file, and so one write position: neither overwrites the
      // other in the log.
      dup2(null, 0), dup2(out, 1), dup2(out, 2);
      if (chdir((t / "BBS").c_str()) != 0) _exit(127);
      // Set after the fork, so the test's own environment stays as it was. C:\BBS\AREA1 becomes
      // BBS/AREA1 below the temporary directory.
      setenv("TARNEL_DRIVE_C", t.path().c_str(), 1);
      setenv("FD", "C:\\FD", 1);
      setenv("RA", "C:\\FD", 1);
      std::vector<char*> argv{const_cast<char*>(program)};
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(program, argv.data());
      // Reached only if execv fails. _exit keeps the child from running the test program's exit
      // handlers and flushing its copied buffers.
      _exit(127);
    }
    return pid;
  }
  static int wait_for(pid_t pid) {
    int status = 0;
    // A program ended by a signal gives -1, which no exit code (0 to 255) can equal.
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
  }

  TempDir t;
};

TEST(RunTogether, TarnelAndTarnelerStartedTogetherBothDoTheirWork) {
  TogetherBoard board;
  // The report as tarnel writes it alone.
  const std::string log = board.t / "tarnel.log", other_log = board.t / "tarneler.log";
  ASSERT_EQ(TogetherBoard::wait_for(board.start(TARNEL_BIN, {"-L"}, log)), 1) << read_file(log);
  const std::string report = read_file(board.t / "BBS/UNDESC.TXT");
  ASSERT_GT(report.size(), 1000000u);

  for (int trial = 0; trial < 10; ++trial) {
    SCOPED_TRACE(trial);
    std::remove((board.t / "BBS/UNDESC.TXT").c_str());
    board.put_reply();
    pid_t tarnel = board.start(TARNEL_BIN, {"-L"}, log);
    pid_t tarneler = board.start(TARNELER_BIN, {}, other_log);
    const int tarnel_code = TogetherBoard::wait_for(tarnel), tarneler_code = TogetherBoard::wait_for(tarneler);
    EXPECT_EQ(tarnel_code, 1) << read_file(log);
    EXPECT_EQ(tarneler_code, 0) << read_file(other_log);
    EXPECT_TRUE(read_file(board.t / "BBS/UNDESC.TXT") == report) << "the report is not the one tarnel writes alone";
    EXPECT_EQ(read_file(other_log).find("Removed"), std::string::npos) << read_file(other_log);
    EXPECT_EQ(read_file(board.t / "BBS/AREA1/FILES.BBS"), dos("GOOD.ZIP     A good file\n"));
    if (HasFailure()) break;
  }
}

// A report lock that stays held: after its wait each program gives up with
// code 2 and touches nothing.
TEST(RunTogether, AReportLockThatStaysHeldEndsEitherRunWithCodeTwo) {
  TogetherBoard board;
  board.put_reply();
  const std::string earlier = dos("\n" + box(1, "Utilities") + "\n" + file_line("OLD.ZIP", "No description"));
  write_file(board.t / "BBS/UNDESC.TXT", earlier);  // the report of an earlier run
  host::RunLock other;
  ASSERT_TRUE(other.acquire(board.t / "BBS/TARNEL.LCK"));
  const std::map<std::string, std::string> env{
      {"TARNEL_DRIVE_C", board.t.path()}, {"FD", "C:\\FD"}, {"RA", "C:\\FD"}, {"TARNEL_LOCK_WAIT", "1"}};
  const std::string reply = read_file(board.t / "FD/NETMAIL/1.MSG");

  RunResult r = run_program(TARNEL_BIN, {"-L"}, board.t / "BBS", env);
  EXPECT_EQ(r.code, 2) << r.out;
  EXPECT_NE(r.out.find("\nWaiting up to 1 seconds for the lock file C:\\Bbs\\Tarnel.Lck"
                       "\nAnother tarnel is working on C:\\Bbs\\Undesc.Txt - try later"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(read_file(board.t / "BBS/UNDESC.TXT"), earlier);

  r = run_program(TARNELER_BIN, {}, board.t / "BBS", env);
  EXPECT_EQ(r.code, 2) << r.out;
  EXPECT_NE(r.out.find("\nAnother tarnel is working on C:\\Bbs\\Undesc.Txt - try later"), std::string::npos)
      << r.out;
  EXPECT_EQ(read_file(board.t / "FD/NETMAIL/1.MSG"), reply);
  EXPECT_EQ(read_file(board.t / "BBS/AREA1/FILES.BBS"), dos("GOOD.ZIP     No description\n"));
}

}  // namespace
