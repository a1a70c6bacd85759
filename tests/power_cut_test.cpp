// tarneler against power cuts: for every call that changes the disk, the
// power goes there, only what was synced comes back, and the next run must
// leave the board as a run that was never stopped leaves it. A sync that this
// needs, left out, must make it fail.
#include <gtest/gtest.h>
#include <errno.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <cctype>
#include <set>
#include <map>
#include <string>
#include <vector>

#include "board_fixture.h"
#include "captured_console.h"
#include "common/fatal.h"
#include "common/msg_header.h"
#include "host/disk.h"
#include "host/dos_file.h"
#include "power_cut_disk.h"
#include "sysfile_builder.h"
#include "tarneler/driver.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;

// Drive C: holds areas 1 and 2, the netmail and the configuration; area 3 is
// on drive E:, another file system as the disk has it.
class CrashBoard {
 public:
  CrashBoard() {
    c_ = root_ / "C";
    e_ = root_ / "E";
    make_dirs(c_), make_dirs(e_);
    write_file(c_ + "/FD/FD.SYS", build_fd_sys({256, "C:\\FD\\NETMAIL\\", 2, 241, 123, 0, "Sysop"}));
    write_file(c_ + "/FD/FILES.RA", build_files_ra({"C:\\FILES\\A1", "C:\\FILES\\A2", "E:\\A3", "C:\\FILES\\A4"}));
    write_file(c_ + "/BBS/Tarnel.Cfg", dos("XlistFile C:\\BBS\\ALLFILES.LST\nOutFile C:\\BBS\\UNDESC.TXT\n"
                                           "AdoptComment No description\nPassword Secret\n"));
  }

  std::string area(int a) const { return a == 3 ? e_ + "/A3" : c_ + "/FILES/A" + std::to_string(a); }
  std::string reply() const { return c_ + "/FD/NETMAIL/7.MSG"; }
  std::string journal() const { return c_ + "/FD/TARNELER.JNL"; }
  const std::string& root() const { return root_.path(); }
  std::string other_fs() const { return e_; }

  void reset(bool kill_reply = false) {
    kill_reply_ = kill_reply;
    for (int a = 1; a <= 4; ++a) fs::remove_all(area(a));
    fs::remove_all(c_ + "/FD/NETMAIL");
    fs::remove(journal());
    const std::map<int, std::vector<std::string>> files = {
        {1, {"ONE.ZIP", "TWO.ZIP", "THREE.ZIP", "FOUR.ZIP", "FIVE.ZIP"}},
        {2, {"SIX.ZIP", "SEVEN.ZIP"}},
        {3, {"EIGHT.ZIP", "NINE.ZIP"}},
        {4, {"OTHER.ZIP"}}};
    for (const auto& [a, names] : files) {
      std::string bbs;
      for (const std::string& n : names) {
        write_file(area(a) + "/" + n, "bytes of " + n);
        bbs += n + std::string(13 - n.size(), ' ') + "[3] No description\n";
      }
      write_file(area(a) + "/FILES.BBS", dos(bbs));
    }
    // A file that has no line: killing it changes no files.bbs.
    write_file(area(4) + "/GHOST.ZIP", "a file without a line");
    msg_header h;
    h.set_text(msg_header::toUserName, 36, "Tarnel");
    h.set_text(msg_header::subject, 72, "Secret");
    h.set_word(msg_header::destNet, 241);
    h.set_word(msg_header::destNode, 123);
    std::string body = box(1, "Area one") + file_line("ONE.ZIP", "No description") + "Described one\n" +
                       file_line("TWO.ZIP", "No description") + "$MOVE 2,Moved two within C\n" +
                       file_line("THREE.ZIP", "No description") + "$MOVE 3,Moved three to E\n" +
                       file_line("FOUR.ZIP", "No description") + "$KILL\n" + box(2, "Area two") +
                       file_line("SIX.ZIP", "No description") + "$KILL\n" +
                       file_line("SEVEN.ZIP", "No description") + "$MOVE 3,Seven to E\n" +
                       box(3, "Area three") +
                       file_line("EIGHT.ZIP", "No description") + "$MOVE 1,Eight from E\n" +
                       file_line("NINE.ZIP", "No description") + "Described nine\n" + box(4, "Area four") +
                       file_line("GHOST.ZIP", "No description") + "$KILL\n";
    write_file(reply(), std::string(reinterpret_cast<const char*>(h.bytes.data()), h.bytes.size()) + dos(body) +
                            std::string(1, '\0'));
  }

  // One run of tarneler in this process, on `disk`; its exit code.
  int run(host::Disk& disk, std::string* console = nullptr) const {
    host::UseDisk use(disk);
    CapturedConsole captured;
    const std::string cwd = fs::current_path();
    setenv("TARNEL_DRIVE_C", c_.c_str(), 1);
    setenv("TARNEL_DRIVE_E", e_.c_str(), 1);
    setenv("FD", "C:\\FD", 1);
    setenv("RA", "C:\\FD", 1);
    fs::current_path(c_ + "/BBS");
    std::vector<std::string> args = {"tarneler"};
    if (kill_reply_) args.push_back("-K");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    int code;
    try {
      TarnelerRun run;
      code = run_tarneler(run, int(argv.size()), argv.data());
    } catch (const Fatal& f) {
      say_nothing(f);
      code = 2;
    }
    fs::current_path(cwd);
    if (console) *console = captured.out();
    return code;
  }

  // Every file of the board with its bytes (the run lock aside).
  std::map<std::string, std::string> state() const {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(root_.path())) {
      if (!e.is_regular_file() || e.path().filename() == "TARNELER.LCK") continue;
      files[fs::relative(e.path(), root_.path()).string()] = read_file(e.path().string());
    }
    return files;
  }

 private:
  static void say_nothing(const Fatal&) {}
  TempDir root_;
  std::string c_, e_;
  bool kill_reply_ = false;
};

// What differs between two states of the board, for the failure's text.
std::string difference(const std::map<std::string, std::string>& want, const std::map<std::string, std::string>& got) {
  std::string out;
  for (const auto& [path, data] : want) {
    auto it = got.find(path);
    if (it == got.end()) out += "  missing " + path + "\n";
    else if (it->second != data) out += "  changed " + path + "\n";
  }
  for (const auto& [path, data] : got)
    if (!want.count(path)) out += "  extra " + path + "\n";
  return out;
}

struct Sweep {
  long calls = 0;         // calls of a run never stopped
  long violations = 0;    // cuts after which the next run did not give that board
  std::string first;      // the first of them, described
  std::set<std::string> syncs;
};

// For every N: the power goes at call N, the machine comes back with what was
// synced, tarneler runs again; the board must be the one of a run never stopped.
Sweep sweep(CrashBoard& board, bool kill_reply, const std::string& left_out = "") {
  Sweep s;
  board.reset(kill_reply);
  PowerCutDisk clean(board.root());
  clean.other_file_system(board.other_fs());
  EXPECT_EQ(board.run(clean), 0);
  const auto want = board.state();
  s.calls = clean.calls();
  s.syncs = clean.syncs_seen();
  // The last N: the run ends, and the power goes before anything else is synced.
  for (long n = 1; n <= s.calls + 1; ++n) {
    board.reset(kill_reply);
    PowerCutDisk cut(board.root(), n);
    cut.other_file_system(board.other_fs());
    cut.leave_out_sync(left_out);
    board.run(cut);
    cut.reboot();
    // The work is all on the disk, but nothing says so: the reply would be applied a second time.
    auto back = board.state();
    bool done = true;
    for (const auto& [path, data] : want)
      if (path.find("NETMAIL") == std::string::npos && (!back.count(path) || back[path] != data)) done = false;
    if (done && !file_exists(board.journal()) && back.count("C/FD/NETMAIL/7.MSG") &&
        back["C/FD/NETMAIL/7.MSG"] != (want.count("C/FD/NETMAIL/7.MSG") ? want.at("C/FD/NETMAIL/7.MSG") : "")) {
      if (s.violations++ == 0) s.first = "power cut at call " + std::to_string(n) + ": the board is done, the reply not marked\n";
      continue;
    }
    PowerCutDisk after(board.root());
    after.other_file_system(board.other_fs());
    std::string console;
    int code = board.run(after, &console);
    if (n > s.calls && !cut.cut()) {
      // Nothing may be left to do after a run that ended well.
      if (console.find("Finishing the work") != std::string::npos || console.find("Processing Message") != std::string::npos) {
        if (s.violations++ == 0) s.first = "the run after a clean end did work again:" + console;
        continue;
      }
    }
    auto got = board.state();
    if (got != want || code != 0) {
      if (s.violations++ == 0) {
        s.first = "power cut at call " + std::to_string(n) + " of " + std::to_string(s.calls) + ", then exit code " +
                  std::to_string(code) + "\n" + difference(want, got) + "calls before the cut:\n";
        for (const std::string& c : cut.log()) s.first += "  " + c + "\n";
        s.first += "the run after it:" + console + "\n";
      }
    }
  }
  return s;
}

class PowerCut : public ::testing::TestWithParam<bool> {};

TEST_P(PowerCut, AtEveryCallTheNextRunGivesTheBoardOfARunNeverStopped) {
  CrashBoard board;
  Sweep s = sweep(board, GetParam());
  EXPECT_GT(s.calls, 20);
  EXPECT_EQ(s.violations, 0) << s.first;
  // The clean run did its work: the reply is marked or, under -K, gone.
  board.reset(GetParam());
  PowerCutDisk clean(board.root());
  clean.other_file_system(board.other_fs());
  ASSERT_EQ(board.run(clean), 0);
  EXPECT_FALSE(file_exists(board.area(1) + "/FOUR.ZIP"));
  EXPECT_TRUE(file_exists(board.area(3) + "/THREE.ZIP"));
  EXPECT_FALSE(file_exists(board.area(1) + "/THREE.ZIP"));
  EXPECT_TRUE(file_exists(board.area(1) + "/EIGHT.ZIP"));
  EXPECT_NE(read_file(board.area(3) + "/FILES.BBS").find("Moved three to E"), std::string::npos);
  EXPECT_EQ(file_exists(board.reply()), !GetParam());
  EXPECT_FALSE(file_exists(board.journal()));
}

INSTANTIATE_TEST_SUITE_P(KeptAndKilledReply, PowerCut, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "UnderK" : "ReplyKept"; });

}  // namespace

namespace {

const std::vector<std::string> kSyncs = {
    "a copy across file systems before it takes its name",
    "a copy's name before its source goes",
    "a killed reply's name",
    "a moved file's new name",
    "a new file's text before it takes its name",
    "a removed file's name",
    "a replaced file's name",
    "bytes written in place (a reply's mark)",
    "the moves' and kills' directories before the files.bbs",
};

TEST(PowerCutSyncs, TheRunsSyncExactlyTheseForTheseReasons) {
  CrashBoard board;
  std::set<std::string> syncs = sweep(board, false).syncs;
  syncs.merge(sweep(board, true).syncs);
  EXPECT_EQ(syncs, std::set<std::string>(kSyncs.begin(), kSyncs.end()));
}

// Each of them, left out, makes some power cut lose or double a file, a line
// or the reply, or leaves work that the next run does again (with or without -K).
class LeftOutSync : public ::testing::TestWithParam<std::string> {};

TEST_P(LeftOutSync, BreaksTheBoard) {
  CrashBoard board;
  long broken = sweep(board, false, GetParam()).violations + sweep(board, true, GetParam()).violations;
  EXPECT_GT(broken, 0) << "left out without harm: " << GetParam();
}

INSTANTIATE_TEST_SUITE_P(EachSync, LeftOutSync, ::testing::ValuesIn(kSyncs), [](const auto& info) {
  std::string name;
  for (char c : info.param) name += std::isalnum((unsigned char)c) ? c : '_';
  return name;
});

}  // namespace

namespace {

// A move across file systems whose source cannot be deleted is no move: the
// copy goes again, and the file and its line stay in their area.
TEST(FailingSourceRemoval, AcrossFileSystemsTheFileAndItsLineStay) {
  CrashBoard board;
  board.reset();
  PowerCutDisk faulty(board.root());
  faulty.other_file_system(board.other_fs());
  faulty.fail_unlink(board.area(1) + "/THREE.ZIP", EIO);
  std::string console;
  EXPECT_EQ(board.run(faulty, &console), 0);
  EXPECT_NE(console.find("\nFile 'THREE.ZIP' could not be moved to area 3 - its line stays in area 1"),
            std::string::npos)
      << console;
  EXPECT_EQ(console.find("THREE.ZIP: moved"), std::string::npos) << console;
  EXPECT_TRUE(file_exists(board.area(1) + "/THREE.ZIP"));
  EXPECT_FALSE(file_exists(board.area(3) + "/THREE.ZIP"));
  EXPECT_NE(read_file(board.area(1) + "/FILES.BBS").find("THREE.ZIP"), std::string::npos);
  EXPECT_EQ(read_file(board.area(3) + "/FILES.BBS").find("THREE.ZIP"), std::string::npos);
  // The rest of the reply is done, and nothing is left over.
  EXPECT_TRUE(file_exists(board.area(3) + "/SEVEN.ZIP"));
  EXPECT_FALSE(file_exists(board.journal()));
  for (const auto& [path, data] : board.state()) EXPECT_FALSE(host::is_temporary_name(fs::path(path).filename().string())) << path;
}

}  // namespace
