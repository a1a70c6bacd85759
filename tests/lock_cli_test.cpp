// SPDX-License-Identifier: GPL-2.0-or-later
// One tarneler at a time, between two real runs of the built program: while
// the first is frozen in the middle of its work (its journal written, files
// half moved), a second one ends with exit code 2 and its message, touching
// nothing; the first, thawed, finishes as if it had run alone.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <thread>

#include "board_fixture.h"
#include "common/msg_header.h"
#include "host/run_lock.h"
#include "sysfile_builder.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;

std::string name_of(int i) { return "L" + std::to_string(i) + ".ZIP"; }

// One area of `files` files and a reply that describes half of them and
// kills the others.
class LockBoard {
 public:
  explicit LockBoard(int files) {
    write_file(t / "FD/FD.SYS", build_fd_sys({256, "C:\\FD\\NETMAIL\\", 2, 241, 123, 0, "Sysop"}));
    write_file(t / "FD/FILES.RA", build_files_ra({"C:\\AREA"}));
    write_file(t / "Tarnel.Cfg", dos("Password Secret\n"));
    std::string bbs, body = box(1, "Area");
    for (int i = 0; i < files; ++i) {
      write_file(t / ("AREA/" + name_of(i)), name_of(i));
      bbs += name_of(i) + std::string(13 - name_of(i).size(), ' ') + "No description\n";
      body += file_line(name_of(i), "No description") + (i % 2 ? "$KILL\n" : "Described " + name_of(i) + "\n");
    }
    write_file(t / "AREA/FILES.BBS", dos(bbs));
    msg_header h;
    h.set_text(msg_header::toUserName, 36, "Tarnel");
    h.set_text(msg_header::subject, 72, "Secret");
    h.set_word(msg_header::destNet, 241);
    h.set_word(msg_header::destNode, 123);
    write_file(t / "FD/NETMAIL/1.MSG",
               std::string(reinterpret_cast<const char*>(h.bytes.data()), h.bytes.size()) + dos(body) + '\0');
  }

  std::map<std::string, std::string> env() const {
    // A run that finds the lock held waits `wait` seconds for it.
    return {{"TARNEL_DRIVE_C", t.path()}, {"FD", "C:\\FD"}, {"RA", "C:\\FD"}, {"TARNEL_LOCK_WAIT", wait}};
  }
  RunResult run() const { return run_program(TARNELER_BIN, {}, t.path(), env()); }

  // Starts tarneler with its output into `log`.
  pid_t start(const std::string& log) const {
    pid_t pid = fork();
    if (pid == 0) {
      int null = open("/dev/null", O_RDONLY), out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(null, 0), dup2(out, 1), dup2(out, 2);
      if (chdir(t.path().c_str()) != 0) _exit(127);
      for (const auto& [k, v] : env()) setenv(k.c_str(), v.c_str(), 1);
      execl(TARNELER_BIN, TARNELER_BIN, static_cast<char*>(nullptr));
      _exit(127);
    }
    return pid;
  }

  // Every file of the board but the first run's log, with its bytes.
  std::map<std::string, std::string> tree() const {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(t.path()))
      if (e.path().filename() != "first.log")
        files[fs::relative(e.path(), t.path()).string()] = e.is_directory() ? "<dir>" : read_file(e.path().string());
    return files;
  }

  std::string wait = "1";
  TempDir t;
};

TEST(LockCli, ASecondRunWhileTheFirstWorksEndsWithCodeTwoAndTouchesNothing) {
  // The first run must be caught between writing its journal and removing
  // it; a larger reply gives it more time to be caught.
  for (int files = 400; files <= 6400; files *= 2) {
    LockBoard board(files);
    pid_t first = board.start(board.t / "first.log");
    bool caught = false;
    int status = 0;
    while (waitpid(first, &status, WNOHANG) == 0) {
      if (file_exists(board.t / "FD/TARNELER.JNL")) {
        kill(first, SIGSTOP);
        if (waitpid(first, &status, WUNTRACED) != first || !WIFSTOPPED(status)) break;  // it ended first
        // Frozen after the journal was written and before it was removed.
        caught = file_exists(board.t / "FD/TARNELER.JNL");
        if (!caught) kill(first, SIGCONT);
        break;
      }
      std::this_thread::yield();
    }
    if (!caught) {
      waitpid(first, &status, 0);  // gone already when it ended before the stop
      continue;
    }
    const auto during = board.tree();
    RunResult second = board.run();
    EXPECT_EQ(second.code, 2) << second.out;
    EXPECT_NE(second.out.find("\nAnother tarneler is working on C:\\FD\\NETMAIL\\ - try later"), std::string::npos)
        << second.out;
    EXPECT_EQ(second.out.find("Processing Message"), std::string::npos) << second.out;
    EXPECT_EQ(board.tree(), during);

    kill(first, SIGCONT);
    ASSERT_EQ(waitpid(first, &status, 0), first);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << read_file(board.t / "first.log");
    EXPECT_FALSE(file_exists(board.t / "FD/TARNELER.JNL"));
    std::string expected;
    for (int i = 0; i < files; i += 2) {
      expected += name_of(i) + std::string(13 - name_of(i).size(), ' ') + "Described " + name_of(i) + "\n";
      EXPECT_FALSE(file_exists(board.t / ("AREA/" + name_of(i + 1)))) << name_of(i + 1);
    }
    EXPECT_EQ(read_file(board.t / "AREA/FILES.BBS"), dos(expected));
    // And now the board is free again.
    RunResult third = board.run();
    EXPECT_EQ(third.code, 0) << third.out;
    return;
  }
  FAIL() << "no run was caught at work, even with a reply of 6400 answers";
}

// Two jobs started together: the second waits for the first's lock, says so
// once, and runs when the lock is free.
TEST(LockCli, ARunThatFindsTheLockHeldWaitsForItAndThenWorks) {
  LockBoard board(10);
  board.wait = "30";
  host::RunLock first;
  ASSERT_TRUE(first.acquire(board.t / "FD/TARNELER.LCK"));
  const auto before = board.tree();
  const std::string log = board.t / "second.log";
  pid_t second = board.start(log);
  // It waits, having touched nothing.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  int status = 0;
  ASSERT_EQ(waitpid(second, &status, WNOHANG), 0) << read_file(log);
  auto during = board.tree();
  during.erase("second.log");
  auto before_but_log = before;
  EXPECT_EQ(during, before_but_log);

  first.release();
  ASSERT_EQ(waitpid(second, &status, 0), second);
  const std::string out = read_file(log);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out;
  const std::string waiting = "\nWaiting up to 30 seconds for the lock file C:\\Fd\\Tarneler.Lck";
  EXPECT_NE(out.find(waiting), std::string::npos) << out;
  EXPECT_EQ(out.find(waiting), out.rfind(waiting)) << out;
  EXPECT_EQ(out.find("try later"), std::string::npos) << out;
  EXPECT_NE(read_file(board.t / "AREA/FILES.BBS").find("Described L0.ZIP"), std::string::npos);
}

}  // namespace
