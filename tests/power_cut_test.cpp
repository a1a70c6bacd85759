// SPDX-License-Identifier: GPL-2.0-or-later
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

#include "crash_board.h"
#include "host/disk.h"
#include "host/temp_files.h"
#include "power_cut_disk.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;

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
  const std::string e_bbs = read_file(board.area(3) + "/FILES.BBS");
  EXPECT_NE(e_bbs.find("Moved three to E"), std::string::npos) << e_bbs;
  EXPECT_EQ(e_bbs.find("second line of THREE.ZIP"), std::string::npos) << e_bbs;  // a new text replaces the entry
  EXPECT_NE(e_bbs.find("SEVEN.ZIP    [3] No description\r\n              | second line of SEVEN.ZIP\r\n"),
            std::string::npos)
      << e_bbs;  // a move without a text carries the entry whole
  EXPECT_EQ(read_file(board.area(2) + "/FILES.BBS").find("SEVEN"), std::string::npos);
  EXPECT_EQ(file_exists(board.reply()), !GetParam());
  EXPECT_FALSE(file_exists(board.journal()));
}

INSTANTIATE_TEST_SUITE_P(KeptAndKilledReply, PowerCut, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "UnderK" : "ReplyKept"; });

}  // namespace

namespace {

const std::vector<std::string> kSyncs = {
    "a copy across file systems before it takes its name",
    "a killed reply's name",
    "a lock file's note",
    "a new file's text before it takes its name",
    "a removed file's name",
    "a replaced file's name",
    "bytes written in place (a reply's mark)",
    "the moves' new names before their sources go",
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
  Sweep kept = sweep(board, false, GetParam()), killed = sweep(board, true, GetParam());
  RecordProperty("violations", std::to_string(kept.violations) + " + " + std::to_string(killed.violations) + " of " +
                                   std::to_string(kept.calls + 1) + " + " + std::to_string(killed.calls + 1));
  EXPECT_GT(kept.violations + killed.violations, 0) << "left out without harm: " << GetParam();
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

namespace {

// Finishing a move across file systems whose source cannot be deleted: the
// copy found at the target goes again, and the file and its line stay in
// their area.
TEST(FailingSourceRemoval, WhenFinishingTheCopyIsTakenBack) {
  CrashBoard board;
  board.reset();
  PowerCutDisk clean(board.root());
  clean.other_file_system(board.other_fs());
  ASSERT_EQ(board.run(clean), 0);
  long at = 0;
  for (long n = 1; n <= long(clean.log().size()); ++n)
    if (clean.log()[std::size_t(n - 1)] == "unlink " + board.area(1) + "/THREE.ZIP") at = n;
  ASSERT_GT(at, 0);

  // The power goes as the source is to go: the copy is whole at the target.
  board.reset();
  PowerCutDisk cut(board.root(), at);
  cut.other_file_system(board.other_fs());
  board.run(cut);
  cut.reboot();
  ASSERT_TRUE(file_exists(board.area(3) + "/THREE.ZIP"));
  ASSERT_TRUE(file_exists(board.area(1) + "/THREE.ZIP"));

  PowerCutDisk faulty(board.root());
  faulty.other_file_system(board.other_fs());
  faulty.fail_unlink(board.area(1) + "/THREE.ZIP", EIO);
  std::string console;
  EXPECT_EQ(board.run(faulty, &console), 0) << console;
  EXPECT_NE(console.find("\nFile 'THREE.ZIP' could not be moved to area 3 - its line stays in area 1"),
            std::string::npos)
      << console;
  EXPECT_EQ(read_file(board.area(1) + "/THREE.ZIP"), "bytes of THREE.ZIP");
  EXPECT_FALSE(file_exists(board.area(3) + "/THREE.ZIP"));
  EXPECT_NE(read_file(board.area(1) + "/FILES.BBS").find("THREE.ZIP"), std::string::npos);
  EXPECT_EQ(read_file(board.area(3) + "/FILES.BBS").find("THREE.ZIP"), std::string::npos);
  EXPECT_TRUE(file_exists(board.area(3) + "/SEVEN.ZIP"));
  EXPECT_FALSE(file_exists(board.journal()));
}

// The kind of a call of the disk: what it does and, for a sync, why.
std::string kind_of(const std::string& call) {
  std::size_t why = call.find(" (");
  std::string verb = call.substr(0, call.find(' '));
  if (verb == "sync" && call.starts_with("sync dir")) verb = "sync dir";
  return why == std::string::npos ? verb : verb + call.substr(why);
}

// A first cut at call `first`, then the power goes again at every call of
// the run that finishes its work in turn, and once more a run: the board of
// a run never stopped. Gives the calls of the finishing run and the first
// cut that broke it, described.
std::pair<long, std::string> cut_twice(CrashBoard& board, bool kill_reply, long first,
                                       const std::map<std::string, std::string>& want) {
  auto first_cut = [&] {
    board.reset(kill_reply);
    PowerCutDisk cut(board.root(), first);
    cut.other_file_system(board.other_fs());
    board.run(cut);
    cut.reboot();
  };
  first_cut();
  PowerCutDisk whole(board.root());
  whole.other_file_system(board.other_fs());
  board.run(whole);
  const long calls = whole.calls();
  if (board.state() != want) return {calls, "first cut at " + std::to_string(first) + ", then a whole run\n"};
  for (long n = 1; n <= calls + 1; ++n) {
    first_cut();
    PowerCutDisk again(board.root(), n);
    again.other_file_system(board.other_fs());
    board.run(again);
    again.reboot();
    PowerCutDisk last(board.root());
    last.other_file_system(board.other_fs());
    std::string console;
    int code = board.run(last, &console);
    auto got = board.state();
    if (got != want || code != 0) {
      std::string out = "first cut at " + std::to_string(first) + ", the finishing run cut at " + std::to_string(n) +
                        " of " + std::to_string(calls) + ", exit code " + std::to_string(code) + "\n" +
                        difference(want, got) + "calls of the finishing run before its cut:\n";
      for (const std::string& c : again.log()) out += "  " + c + "\n";
      return {calls, out + "the run after it:" + console + "\n"};
    }
  }
  return {calls, ""};
}

// The run that finishes an interrupted unit is cut too: for the first cut at
// each kind of call of a run, every call of the finishing run in turn.
class PowerCutWhileFinishing : public ::testing::TestWithParam<bool> {};

TEST_P(PowerCutWhileFinishing, EveryCutOfTheFinishingRunEndsInTheBoardOfARunNeverStopped) {
  CrashBoard board;
  board.reset(GetParam());
  PowerCutDisk clean(board.root());
  clean.other_file_system(board.other_fs());
  ASSERT_EQ(board.run(clean), 0);
  const auto want = board.state();
  std::set<std::string> kinds;
  long finishing_calls = 0;
  for (long n = 1; n <= long(clean.log().size()); ++n) {
    if (!kinds.insert(kind_of(clean.log()[std::size_t(n - 1)])).second) continue;
    SCOPED_TRACE(clean.log()[std::size_t(n - 1)]);
    auto [calls, broken] = cut_twice(board, GetParam(), n, want);
    EXPECT_EQ(broken, "");
    finishing_calls += calls;
  }
  // The cuts met the finishing runs' work, not only runs with nothing to do.
  EXPECT_GT(finishing_calls, long(kinds.size()) * 5);
}

INSTANTIATE_TEST_SUITE_P(KeptAndKilledReply, PowerCutWhileFinishing, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "UnderK" : "ReplyKept"; });

// Every first cut with every cut of its finishing run: long, run by bench/run.sh.
TEST(PowerCutWhileFinishing, DISABLED_TheFullSquareOfCuts) {
  for (bool kill_reply : {false, true}) {
    CrashBoard board;
    board.reset(kill_reply);
    PowerCutDisk clean(board.root());
    clean.other_file_system(board.other_fs());
    ASSERT_EQ(board.run(clean), 0);
    const auto want = board.state();
    for (long n = 1; n <= clean.calls() + 1; ++n) EXPECT_EQ(cut_twice(board, kill_reply, n, want).second, "");
  }
}

}  // namespace
