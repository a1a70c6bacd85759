// SPDX-License-Identifier: GPL-2.0-or-later
// tarneler stopped at any moment: a run killed with SIGKILL and one more run
// give the board of a run that was never stopped. One run at a time; a dry
// run changes nothing.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "captured_console.h"
#include "board_fixture.h"
#include "common/console.h"
#include "common/msg_header.h"
#include "host/temp_files.h"
#include "host/run_lock.h"
#include "sysfile_builder.h"
#include "tarneler/driver.h"
#include "tarneler/apply/unit_of_work.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;

constexpr int kAreas = 4;
constexpr int kFilesPerArea = 60;

std::string area_dir(int area) { return "FILES/AREA" + std::to_string(area); }
std::string file_name(int area, int i) { return "F" + std::to_string(area) + "X" + std::to_string(i) + ".ZIP"; }

// A board on drive C: with four areas (the last one on drive E: when a second
// file system is wanted) and a reply that describes, moves and kills a few
// hundred files over all of them.
class Board {
 public:
  explicit Board(const std::string& other_fs = "", bool receipt = false) : other_fs_(other_fs), receipt_(receipt) {
    write_file(root_ / "FD/FD.SYS", build_fd_sys({256, "C:\\FD\\NETMAIL\\", 2, 241, 123, 0, "Sysop"}));
    std::vector<std::string> dirs;
    for (int a = 1; a <= kAreas; ++a)
      dirs.push_back(a == kAreas && !other_fs.empty() ? "E:\\AREA4" : "C:\\FILES\\AREA" + std::to_string(a));
    write_file(root_ / "FD/FILES.RA", build_files_ra(dirs));
    write_file(root_ / "BBS/Tarnel.Cfg", dos(std::string("XlistFile C:\\BBS\\ALLFILES.LST\nOutFile C:\\BBS\\UNDESC.TXT\n"
                                              "AdoptComment No description\nPassword Secret\n") +
                                              (receipt ? "Receipt Yes\n" : "")));
    reset();
  }
  ~Board() {
    if (!other_fs_.empty()) fs::remove_all(other_fs_);
  }

  std::string area(int a) const {
    return a == kAreas && !other_fs_.empty() ? other_fs_ + "/AREA4" : root_ / area_dir(a);
  }
  std::string netmail(const std::string& name) const { return root_ / ("FD/NETMAIL/" + name); }
  std::string journal() const { return root_ / "FD/TARNELER.JNL"; }
  const std::string& root() const { return root_.path(); }

  // The board before the reply, and the reply.
  void reset() {
    for (int a = 1; a <= kAreas; ++a) {
      fs::remove_all(area(a));
      std::string bbs;
      for (int i = 0; i < kFilesPerArea; ++i) {
        write_file(area(a) + "/" + file_name(a, i), file_name(a, i));
        bbs += file_name(a, i) + std::string(13 - file_name(a, i).size(), ' ') + "[1] No description\n";
      }
      write_file(area(a) + "/FILES.BBS", dos(bbs));
    }
    fs::remove_all(root_ / "FD/NETMAIL");
    fs::remove(journal());
    msg_header h;
    h.set_text(msg_header::fromUserName, 36, "Sysop");
    h.set_text(msg_header::toUserName, 36, "Tarnel");
    h.set_text(msg_header::subject, 72, "Secret");
    h.set_word(msg_header::destNet, 241);
    h.set_word(msg_header::destNode, 123);
    // From a node a receipt can reach: net 0 is none.
    h.set_word(msg_header::origNet, 241);
    h.set_word(msg_header::origNode, 5);
    std::string body;
    for (int a = 1; a <= kAreas; ++a) {
      body += box(a, "Area " + std::to_string(a));
      for (int i = 0; i < kFilesPerArea; ++i) {
        body += file_line(file_name(a, i), "No description");
        switch (i % 3) {
          case 0: body += "Described " + file_name(a, i) + "\n"; break;
          case 1: body += "$MOVE " + std::to_string(a % kAreas + 1) + ",Moved " + file_name(a, i) + "\n"; break;
          default: body += "$KILL\n"; break;
        }
      }
    }
    write_file(netmail("5.MSG"), std::string(reinterpret_cast<const char*>(h.bytes.data()), h.bytes.size()) +
                                     dos(body) + '\0');
  }

  std::map<std::string, std::string> env() const {
    // A run that finds the lock held waits one second for it, not a minute.
    std::map<std::string, std::string> e{
        {"TARNEL_DRIVE_C", root_.path()}, {"FD", "C:\\FD"}, {"RA", "C:\\FD"}, {"TARNEL_LOCK_WAIT", "1"}};
    if (!other_fs_.empty()) e["TARNEL_DRIVE_E"] = other_fs_;
    return e;
  }
  RunResult run() const { return run_program(TARNELER_BIN, {}, root_ / "BBS", env()); }

  // Starts tarneler as cron would: no console, in the board's directory.
  pid_t start() const {
    pid_t pid = fork();
    if (pid == 0) {
      int null = open("/dev/null", O_RDWR);
      dup2(null, 0), dup2(null, 1), dup2(null, 2);
      if (chdir((root_ / "BBS").c_str()) != 0) _exit(127);
      setenv("LC_ALL", "C", 1);
      for (const auto& [k, v] : env()) setenv(k.c_str(), v.c_str(), 1);
      execl(TARNELER_BIN, TARNELER_BIN, static_cast<char*>(nullptr));
      _exit(127);
    }
    return pid;
  }

  // Starts tarneler and sends it `sig` after `delay`.
  void run_killed_after(std::chrono::microseconds delay, int sig) const {
    const pid_t pid = start();
    struct timespec ts = {time_t(delay.count() / 1000000), long(delay.count() % 1000000) * 1000};
    nanosleep(&ts, nullptr);
    kill(pid, sig);
    int status = 0;
    waitpid(pid, &status, 0);
  }

  // Starts tarneler and sends it `sig` as soon as its journal is on the disk
  // (on a busy machine a moment drawn at random may miss the work). False when
  // the run ended before the journal was seen.
  bool run_killed_in_its_work(int sig) const {
    const pid_t pid = start();
    int status = 0;
    bool seen = false;
    while (waitpid(pid, &status, WNOHANG) == 0) {
      if (file_exists(journal())) {
        kill(pid, sig);
        seen = true;
        break;
      }
      struct timespec ts = {0, 20000};
      nanosleep(&ts, nullptr);
    }
    if (seen) waitpid(pid, &status, 0);
    return seen;
  }

  bool receipt() const { return receipt_; }
  // The receipts in the netmail directory.
  int receipts() const {
    int n = 0;
    for (const auto& e : fs::directory_iterator(root_ / "FD/NETMAIL")) {
      std::string m = read_file(e.path().string());
      n += m.size() > msg_header::kSize && m.compare(0, 7, std::string("Tarnel\0", 7)) == 0 &&
           m.compare(msg_header::subject, 34, std::string("What tarneler did with your reply\0", 34)) == 0;
    }
    return n;
  }

  bool reply_marked() const {
    std::string reply = read_file(netmail("5.MSG"));
    return reply.size() > msg_header::Attribute && (reply[msg_header::Attribute] & msg_header::kReceived);
  }

  // Every file of the areas with its bytes, by area and name.
  std::map<std::string, std::string> areas() const {
    std::map<std::string, std::string> files;
    for (int a = 1; a <= kAreas; ++a)
      for (const auto& e : fs::directory_iterator(area(a)))
        files[std::to_string(a) + "/" + e.path().filename().string()] = read_file(e.path().string());
    return files;
  }

  // Temporary files of the programs anywhere on the board.
  std::vector<std::string> temporaries() const {
    std::vector<std::string> found;
    for (const std::string& top : {root_.path(), other_fs_}) {
      if (top.empty()) continue;
      for (const auto& e : fs::recursive_directory_iterator(top))
        if (host::is_temporary_name(e.path().filename().string())) found.push_back(e.path().string());
    }
    return found;
  }

 private:
  TempDir root_;
  std::string other_fs_;
  bool receipt_ = false;
};

// Every file in an area that had a line has exactly one line, in its own
// area's files.bbs, and no name is in two areas.
void expect_one_line_per_file(const std::map<std::string, std::string>& areas) {
  std::map<std::string, int> areas_of;
  for (int a = 1; a <= kAreas; ++a) {
    std::string bbs = areas.at(std::to_string(a) + "/FILES.BBS");
    std::map<std::string, int> lines;
    for (std::size_t at = 0, end; (end = bbs.find("\r\n", at)) != std::string::npos; at = end + 2)
      ++lines[bbs.substr(at, bbs.find(' ', at) - at)];
    for (const auto& [path, data] : areas) {
      if (!path.starts_with(std::to_string(a) + "/") || path.ends_with("FILES.BBS")) continue;
      std::string name = path.substr(path.find('/') + 1);
      EXPECT_EQ(lines[name], 1) << path;
      EXPECT_EQ(++areas_of[name], 1) << name;
      lines.erase(name);
    }
    for (const auto& [name, n] : lines) ADD_FAILURE() << "line without file in area " << a << ": " << name;
  }
}

// What a run stopped after `delay` left: 0 = not begun on the board, 1 = its
// journal, 2 = the reply marked (the journal may still be there).
int stopped_after(Board& board, std::chrono::microseconds delay, int sig) {
  board.reset();
  board.run_killed_after(delay, sig);
  return board.reply_marked() ? 2 : file_exists(board.journal()) ? 1 : 0;
}

// The first moment, as far as the clock tells, at which a stopped run leaves
// at least `state`.
std::chrono::microseconds first_moment_of(Board& board, int state, long hi, int sig) {
  long lo = 0;
  for (int step = 0; step < 7; ++step) {
    long mid = (lo + hi) / 2;
    (stopped_after(board, std::chrono::microseconds(mid), sig) >= state ? hi : lo) = mid;
  }
  return std::chrono::microseconds(hi);
}

void kill_at_random_moments(Board& board, int trials, int sig = SIGKILL) {
  RunResult whole_run = board.run();
  ASSERT_EQ(whole_run.code, 0) << whole_run.out;
  const auto whole = board.areas();
  expect_one_line_per_file(whole);
  ASSERT_EQ(whole.size(), std::size_t(kAreas * (1 + kFilesPerArea - kFilesPerArea / 3)));
  if (board.receipt()) {
    ASSERT_EQ(board.receipts(), 1);
  }
  board.reset();
  auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(board.run().code, 0);
  auto span = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);

  // Most of a run is its start; the moments are drawn around the part that
  // changes the board, from a little before its journal to its end.
  const auto begins = first_moment_of(board, 1, 4 * span.count(), sig);
  const auto ends = first_moment_of(board, 2, 4 * span.count(), sig);
  std::mt19937 random(20261222);
  const long last = std::min(ends.count() + span.count() / 10, 4 * span.count());
  std::uniform_int_distribution<long> moment(std::min(begins.count() * 3 / 4, last), last);
  int stopped_with_journal = 0;
  for (int t = 0; t < trials + 3; ++t) {
    SCOPED_TRACE(t);
    int state;
    if (t < trials) {
      state = stopped_after(board, std::chrono::microseconds(moment(random)), sig);
    } else {
      // The last trials stop it in the middle of its work for certain.
      board.reset();
      board.run_killed_in_its_work(sig);
      state = board.reply_marked() ? 2 : file_exists(board.journal()) ? 1 : 0;
    }
    const bool journal = file_exists(board.journal());
    stopped_with_journal += state == 1;
    // Marked only when all it asked for is done.
    if (state == 2) {
      EXPECT_EQ(board.areas(), whole);
    }
    RunResult again = board.run();
    ASSERT_EQ(again.code, 0) << again.out;
    EXPECT_EQ(journal, again.out.find("\nFinishing the work of C:\\FD\\NETMAIL\\5.MSG left by an interrupted run") !=
                              std::string::npos)
        << again.out;
    EXPECT_EQ(board.areas(), whole);
    EXPECT_TRUE(board.reply_marked());
    EXPECT_FALSE(file_exists(board.journal()));
    EXPECT_EQ(board.temporaries(), std::vector<std::string>{});
    // Sent exactly once, wherever the run was stopped.
    if (board.receipt()) {
      EXPECT_EQ(board.receipts(), 1);
    }
  }
  // The trials must have hit the work itself, not only its start or its end.
  EXPECT_GT(stopped_with_journal, 0);
}

TEST(InterruptedRun, SigkillAtAnyMomentAndOneMoreRunGiveTheWholeRun) {
  Board board;
  kill_at_random_moments(board, 16);
}

// An ending signal that the program sees: its temporary files go at once.
TEST(InterruptedRun, SigtermAtAnyMomentAndOneMoreRunGiveTheWholeRun) {
  Board board;
  kill_at_random_moments(board, 8, SIGTERM);
}

TEST(InterruptedRun, SigkillAtAnyMomentAndOneMoreRunSendTheReceiptOnce) {
  Board board("", true);
  kill_at_random_moments(board, 12);
}

TEST(InterruptedRun, SigkillWithAnAreaOnAnotherFileSystem) {
  struct stat tmp_st, shm_st;
  TempDir here;
  if (stat("/dev/shm", &shm_st) != 0 || stat(here.path().c_str(), &tmp_st) != 0 || shm_st.st_dev == tmp_st.st_dev ||
      access("/dev/shm", W_OK) != 0)
    GTEST_SKIP() << "no second file system";
  Board board("/dev/shm/tarnel-kill-" + std::to_string(getpid()));
  kill_at_random_moments(board, 12);
}

TEST(InterruptedRun, SecondRunWhileTheFirstHoldsTheLockTouchesNothing) {
  Board board;
  host::RunLock first;
  ASSERT_TRUE(first.acquire(board.root() + "/FD/TARNELER.LCK"));
  write_file(board.area(1) + "/.FILES.BBS.tarnel-tmp-AbC123", "being written by the first run");
  const auto before = board.areas();
  const std::string reply = read_file(board.netmail("5.MSG"));
  RunResult second = board.run();
  EXPECT_EQ(second.code, 2);
  EXPECT_NE(second.out.find("\nAnother tarneler is working on C:\\FD\\NETMAIL\\ - try later"), std::string::npos)
      << second.out;
  // It waited for the lock first, and said so once.
  const std::string waiting = "\nWaiting up to 1 seconds for the lock file C:\\Fd\\Tarneler.Lck";
  EXPECT_NE(second.out.find(waiting), std::string::npos) << second.out;
  EXPECT_EQ(second.out.find(waiting), second.out.rfind(waiting)) << second.out;
  EXPECT_EQ(board.areas(), before);
  EXPECT_EQ(read_file(board.netmail("5.MSG")), reply);
  EXPECT_TRUE(file_exists(board.area(1) + "/.FILES.BBS.tarnel-tmp-AbC123"));

  // Once the first run is over, the next one cleans up after it and works.
  first.release();
  RunResult third = board.run();
  EXPECT_EQ(third.code, 0) << third.out;
  EXPECT_NE(third.out.find("\nRemoved 1 temporary files of an interrupted run from "), std::string::npos)
      << third.out;
  EXPECT_EQ(board.temporaries(), std::vector<std::string>{});
  EXPECT_TRUE(board.reply_marked());
}

// A run that came to its end says so in the board's lock file, and the next
// one is spared a look through every area; after one that did not (killed,
// or failed), the next looks through them all and removes what it left.
TEST(InterruptedRun, TheAreasAreLookedThroughOnlyAfterARunThatDidNotEnd) {
  Board board;
  const std::string lock = board.root() + "/FD/TARNELER.LCK";
  const std::string left = board.area(1) + "/.FILES.BBS.tarnel-tmp-AbC123";
  RunResult first = board.run();
  ASSERT_EQ(first.code, 0) << first.out;
  EXPECT_EQ(read_file(lock), "tarneler ended cleanly\n");

  // None of its own can be there: one put there now is passed over.
  write_file(left, "no run of ours left this");
  RunResult second = board.run();
  EXPECT_EQ(second.code, 0) << second.out;
  EXPECT_TRUE(file_exists(left));
  EXPECT_EQ(second.out.find("temporary files of an interrupted run"), std::string::npos) << second.out;

  // A run that was stopped left the note of one at work.
  for (const char* note : {"tarneler at work\n", ""}) {
    SCOPED_TRACE(note);
    write_file(lock, note);
    write_file(left, "left by a killed run");
    RunResult next = board.run();
    EXPECT_EQ(next.code, 0) << next.out;
    EXPECT_FALSE(file_exists(left));
    EXPECT_NE(next.out.find("\nRemoved 1 temporary files of an interrupted run from "), std::string::npos) << next.out;
    EXPECT_EQ(read_file(lock), "tarneler ended cleanly\n");
  }
}

// A lock file that is a link (to a file elsewhere, or a second name of one)
// is locked as before but never written: the note could empty a file that
// is not the board's. Every run then looks through the areas.
TEST(InterruptedRun, ALockFileThatIsALinkIsNeverWritten) {
  Board board;
  TempDir elsewhere;
  const std::string lock = board.root() + "/FD/TARNELER.LCK";
  const std::string outside = elsewhere / "precious.txt";
  for (bool hard : {false, true}) {
    SCOPED_TRACE(hard);
    write_file(outside, "not the board's\n");
    fs::remove(lock);
    if (hard) fs::create_hard_link(outside, lock);
    else fs::create_symlink(outside, lock);
    RunResult run = board.run();
    EXPECT_EQ(run.code, 0) << run.out;
    EXPECT_EQ(read_file(outside), "not the board's\n");
    const std::string left = board.area(1) + "/.FILES.BBS.tarnel-tmp-AbC123";
    write_file(left, "left by a killed run");
    RunResult next = board.run();
    EXPECT_FALSE(file_exists(left)) << next.out;
    EXPECT_EQ(read_file(outside), "not the board's\n");
  }
}

// Every file under the directory, hidden ones too, with its bytes.
std::map<std::string, std::string> tree_of(const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    files[fs::relative(e.path(), dir).string()] = e.is_directory() ? "<dir>" : read_file(e.path().string());
  return files;
}

TEST(DryRun, BothModesLeaveEveryByteOfTheBoard) {
  Board board;
  ScopedEnv drive("TARNEL_DRIVE_C", board.root());
  TarnelerRun run;
  run.sys.NETMAILpath = "C:\\FD\\NETMAIL\\";
  run.sys.ADR = Address{2, 241, 123, 0};
  for (int a = 1; a <= kAreas; ++a) run.sys.files_ra.dirs[a - 1] = "C:\\FILES\\AREA" + std::to_string(a);
  run.cfg.password = "SECRET";
  run.cfg.OUTfile = "C:\\BBS\\UNDESC.TXT";
  run.cfg.ADOPT = {"No description"};
  run.cfg.INLIST = {"C:\\BBS\\OTHER.LST"};
  run.opts.dry_run = true;
  // What an interrupted run left: a temporary file and its journal.
  write_file(board.area(2) + "/.FILES.BBS.tarnel-tmp-XyZ789", "half");
  {
    EntryList work;
    file_entry e;
    e.area = 3;
    e.name = file_name(3, 1);
    e.description = "From the journal";
    work.push_back(e);
    CapturedConsole console;
    Plan plan = plan_work(work, run.sys.files_ra);
    plan.what = "C:\\FD\\NETMAIL\\4.MSG";
    write_file(board.journal(), journal_text(plan));
  }
  write_file(board.root() + "/BBS/UNDESC.TXT", dos(box(1, "Area 1") + file_line(file_name(1, 0), "No description")));
  write_file(board.root() + "/BBS/OTHER.LST", dos(file_line(file_name(1, 0), "From another list")));
  const auto before = tree_of(board.root());

  for (bool fromlist : {false, true}) {
    SCOPED_TRACE(fromlist);
    run.opts.fromlist = fromlist;
    CapturedConsole console;
    run_started_tarneler(run);
    const std::string& out = console.out();
    EXPECT_TRUE(out.starts_with("\nDry run - nothing on the board is changed"
                                "\nFinishing the work of C:\\FD\\NETMAIL\\4.MSG left by an interrupted run"))
        << out;
    EXPECT_NE(out.find("\nArea 3 F3X1.ZIP: [1] No description -> [1] From the journal"), std::string::npos) << out;
    if (fromlist) {
      EXPECT_NE(out.find("\nArea 1 F1X0.ZIP: [1] No description -> [1] From another list"), std::string::npos)
          << out;
    } else {
      for (const char* change : {"\nArea 1 F1X0.ZIP: [1] No description -> [1] Described F1X0.ZIP",
                                 "\nArea 1 F1X1.ZIP: moved to area 2", "\nArea 1 F1X2.ZIP: killed",
                                 "\nMoving C:\\Files\\Area1\\F1X1.Zip to C:\\Files\\Area2\\F1X1.Zip",
                                 "\nSaving C:\\Files\\Area2\\Files.Bbs back to disk\n"})
        EXPECT_NE(out.find(change), std::string::npos) << change << out;
    }
    EXPECT_EQ(tree_of(board.root()), before);
  }
}

}  // namespace
