// SPDX-License-Identifier: GPL-2.0-or-later
// tarneler --archives unpacks an ARJ's description into a private directory
// in TMPDIR: SIGTERM while arj writes into it removes it with the outside
// program stopped, and a later run removes what a SIGKILL left, but only
// where the run that made it is gone.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "board_fixture.h"
#include "host/archive_access.h"
#include "sysfile_builder.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;

std::string real_arj() {
  for (const char* dir : {"/usr/bin", "/usr/local/bin", "/bin"})
    if (access((std::string(dir) + "/arj").c_str(), X_OK) == 0) return std::string(dir) + "/arj";
  return "";
}

class ArjBoard {
 public:
  ArjBoard() {
    write_file(t / "FD/FD.SYS", build_fd_sys({256, "C:\\FD\\NETMAIL\\", 2, 240, 1, 0, "Sysop"}));
    write_file(t / "FD/FILES.RA", build_files_ra({"C:\\BBS\\AREA1"}));
    make_dirs(t / "FD/NETMAIL");
    make_dirs(tmp);
    write_file(t / "Tarnel.Cfg", dos("OutFile C:\\BBS\\UNDESC.TXT\nAdoptComment No description\n"));
    write_file(t / "BBS/AREA1/DISKED.ARJ", read_file(std::string(TEST_DATA_DIR) + "/DISKED.ARJ"));
    write_file(t / "BBS/AREA1/FILES.BBS", dos("DISKED.ARJ   No description\n"));
    write_file(t / "BBS/UNDESC.TXT", dos("\n" + box(1, "Utilities") + file_line("DISKED.ARJ", "No description")));
  }

  // Starts tarneler --archives with an arj that unpacks and then stays, its process id in a file.
  pid_t start_with_slow_arj() {
    write_file(t / "bin/arj", "#!/bin/sh\n\"" + real_arj() + "\" \"$@\" >/dev/null 2>&1\necho $$ > \"" + (t / "arj.pid") +
                                  "\"\nexec /bin/sleep 60\n");
    chmod((t / "bin/arj").c_str(), 0755);
    pid_t pid = fork();
    if (pid == 0) {
      int null = open("/dev/null", O_RDWR);
      dup2(null, 0), dup2(null, 1), dup2(null, 2);
      if (chdir(t.path().c_str()) != 0) _exit(127);
      setenv("TARNEL_DRIVE_C", t.path().c_str(), 1);
      setenv("FD", "C:\\FD", 1);
      setenv("RA", "C:\\FD", 1);
      setenv("TMPDIR", tmp.c_str(), 1);
      setenv("PATH", (t / "bin").c_str(), 1);
      execl(TARNELER_BIN, TARNELER_BIN, "--archives", static_cast<char*>(nullptr));
      _exit(127);
    }
    return pid;
  }

  RunResult run() const {
    return run_program(TARNELER_BIN, {"--archives"}, t.path(),
                       {{"TARNEL_DRIVE_C", t.path()}, {"FD", "C:\\FD"}, {"RA", "C:\\FD"}, {"TMPDIR", tmp},
                        {"PATH", "/nonexistent"}});
  }

  std::vector<std::string> in_tmp() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(tmp)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  TempDir t;
  std::string tmp = t / "tmp";
};

bool described_in_private_dir(const ArjBoard& board) {
  for (const auto& e : fs::directory_iterator(board.tmp))
    if (e.is_directory() && !fs::is_empty(e.path()) && read_file(board.t / "arj.pid").ends_with('\n')) return true;
  return false;
}

// tarneler reads ARJ archives itself; the arj program, run into the private
// directory, is the fallback for what its reader does not take. SIGTERM while
// that program writes there: the directory goes, the program with it.
TEST(ArjPrivateDir, SigtermWhileArjWritesRemovesItAndStopsArj) {
  ArjBoard board;
  write_file(board.t / "bin/arj", "#!/bin/sh\necho unpacked > \"$1/FILE_ID.DIZ\"\necho $$ > \"" + (board.t / "arj.pid") +
                                      "\"\nexec /bin/sleep 60\n");
  chmod((board.t / "bin/arj").c_str(), 0755);
  const pid_t pid = fork();
  if (pid == 0) {
    setenv("TMPDIR", board.tmp.c_str(), 1);
    host::PrivateDir dir;
    if (!dir.ok()) _exit(3);
    host::run_quietly(board.t / "bin/arj", {"arj", dir.path()}, 1 << 16, 60);
    _exit(4);  // the signal ends it before
  }
  bool seen = false;
  for (int i = 0; i < 2000 && !seen; ++i) {
    seen = described_in_private_dir(board);
    if (!seen) {
      struct timespec ts = {0, 5 * 1000 * 1000};
      nanosleep(&ts, nullptr);
    }
  }
  ASSERT_TRUE(seen) << "the program never wrote into the private directory";
  const std::vector<std::string> during = board.in_tmp();
  ASSERT_EQ(during.size(), 1u);
  EXPECT_TRUE(during[0].starts_with("tarneler-arj-" + std::to_string(pid) + "-")) << during[0];
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
  EXPECT_EQ(board.in_tmp(), std::vector<std::string>{});
  const pid_t arj = std::stoi(read_file(board.t / "arj.pid"));
  EXPECT_TRUE(kill(arj, 0) != 0 && errno == ESRCH) << "the program still runs";
}

TEST(ArjPrivateDir, ALaterRunRemovesOnlyThoseOfRunsThatAreGone) {
  ArjBoard board;
  pid_t gone = fork();
  if (gone == 0) _exit(0);
  waitpid(gone, nullptr, 0);
  const std::string dead = "tarneler-arj-" + std::to_string(gone) + "-AbC123";
  const std::string live = "tarneler-arj-" + std::to_string(getpid()) + "-XyZ789";
  for (const std::string& d : {dead, live, std::string("tarneler-arj-notapid-Q1w2E3"), std::string("other-dir")})
    write_file(board.tmp + "/" + d + "/FILE_ID.DIZ", "a description left behind");
  RunResult r = board.run();
  EXPECT_NE(r.out.find("\nRemoved 1 private directories of killed runs from " + board.tmp), std::string::npos)
      << r.out;
  EXPECT_EQ(board.in_tmp(), (std::vector<std::string>{"other-dir", live, "tarneler-arj-notapid-Q1w2E3"}));
}

}  // namespace
