// SPDX-License-Identifier: GPL-2.0-or-later
#include "tarneler/apply/recovery.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <set>

#include "captured_console.h"
#include "common/console.h"
#include "common/fatal.h"
#include "common/text.h"
#include "host/temp_files.h"
#include "area_tree_fixture.h"
#include "hook_disk.h"
#include "recorded_outcomes.h"
#include "work_entries.h"
#include "work_plan_fixture.h"

namespace {

namespace fs = std::filesystem;

// A run stopped after the journal was written and part of the work done: the
// journal gives the same board as a run that was never stopped.
TEST_F(WorkPlan, JournalOfAStoppedRunIsFinished) {
  const EntryList work{describe(1, "OK.ZIP", "Described"), move(1, 2, "GAME.ZIP", "Moved"), kill(1, "OLD.ZIP"),
                       move(1, 2, "TOOL.ZIP")};
  apply(work);
  const auto whole = snapshot();

  for (int done = 0; done <= 3; ++done) {
    SCOPED_TRACE(done);
    board();
    Plan plan;
    {
      CapturedConsole console;
      plan = plan_work(work, tree.areas);
    }
    plan.what = "D:\\Netmail\\7.Msg";
    write_file(journal().host, journal_text(plan));
    // What the stopped run had done: some of the moves and kills, in order.
    if (done >= 1) fs::rename(tree.host("AREA1/GAME.ZIP"), tree.host("AREA2/GAME.ZIP"));
    if (done >= 2) fs::remove(tree.host("AREA1/OLD.ZIP"));
    if (done >= 3) {
      // Across file systems: the copy in place, the source not yet gone.
      fs::copy_file(tree.host("AREA1/TOOL.ZIP"), tree.host("AREA2/TOOL.ZIP"));
      tree.put("AREA1/FILES.BBS", dos("OK.ZIP       Described\n"));
    }
    CapturedConsole console;
    RecordedOutcomes outcomes;
    const UnitResult result = finish_interrupted_work(journal(), false, {}, outcomes);
    EXPECT_FALSE(result.stop) << result.stop;
    ASSERT_FALSE(outcomes.records.empty());
    EXPECT_EQ(outcomes.records.front(),
              (OutcomeRecord{.kind = OutcomeKind::FinishingJournal, .what = "D:\\Netmail\\7.Msg"}));
    EXPECT_EQ(snapshot(), whole);
  }
}

// The journal of an interrupted run of an older tarneler is still finished:
// what its files.bbs will hold follows from the lines it keeps.
TEST_F(WorkPlan, AJournalOfAnOlderTarnelerIsFinished) {
  EntryList work{describe(1, "OK.ZIP", "Described"), kill(1, "OLD.ZIP"), move(1, 2, "GAME.ZIP", "Moved")};
  work.front().further = {"    | second\n"};
  apply(work);
  const auto whole = snapshot();
  for (bool with_further : {false, true}) {
    SCOPED_TRACE(with_further);
    board();
    Plan plan;
    {
      CapturedConsole console;
      plan = plan_work(work, tree.areas);
    }
    plan.what = "D:\\Netmail\\7.Msg";
    if (!with_further) plan.steps[0].further.clear();
    write_file(journal().host, old_journal_text(plan, with_further));
    CapturedConsole console;
    RecordedOutcomes outcomes;
    finish_interrupted_work(journal(), false, {}, outcomes);
    auto now = snapshot();
    if (with_further) {
      EXPECT_EQ(now, whole) << console.out();
    } else {
      EXPECT_EQ(now.at("AREA1/FILES.BBS"), dos("OK.ZIP       Described\nTOOL.ZIP   A tool\n")) << console.out();
      EXPECT_EQ(now.at("AREA2/FILES.BBS"), whole.at("AREA2/FILES.BBS"));
    }
    EXPECT_FALSE(tree.has("TARNELER.JNL"));
  }
  // One that names a path a unit never writes is refused all the same.
  Plan plan;
  {
    CapturedConsole console;
    plan = plan_work(work, tree.areas);
  }
  plan.lists[0].host_path = tree.host("AREA1/OK.ZIP");
  EXPECT_FALSE(parse_journal(old_journal_text(plan, true), journal().host));
}

// The checksums of a journal of kind 3 are made a byte at a time: a run
// stopped halfway by an older tarneler is finished by its own kind, the
// files.bbs it wrote already found written.
TEST_F(WorkPlan, AJournalWithChecksumsByTheByteIsFinished) {
  const EntryList work{describe(1, "OK.ZIP", "Described"), kill(1, "OLD.ZIP"), move(1, 2, "GAME.ZIP", "Moved")};
  apply(work);
  const auto whole = snapshot();
  board();
  Plan plan;
  {
    CapturedConsole console;
    plan = plan_work(work, tree.areas);
  }
  plan.what = "D:\\Netmail\\7.Msg";
  auto by_bytes = [](const std::string& dos_text) {
    LinesChecksum sum(ChecksumKind::Bytes);
    std::string text = dos_text;
    std::erase(text, '\r');
    sum.add(text);
    return sum.value();
  };
  plan.checksum = ChecksumKind::Bytes;
  for (PlannedList& list : plan.lists) {
    const std::string name = list.host_path.substr(tree.root().size() + 1);
    list.before = by_bytes(read_file(list.host_path));
    list.after = by_bytes(whole.at(name));
  }
  const std::string text = journal_text(plan);
  ASSERT_TRUE(text.starts_with("TARNELER JOURNAL 3\n"));
  std::optional<Plan> back = parse_journal(text, journal().host);
  ASSERT_TRUE(back);
  EXPECT_EQ(journal_text(*back), text);
  // Stopped once the files were moved and area 1's files.bbs was written.
  fs::rename(tree.host("AREA1/GAME.ZIP"), tree.host("AREA2/GAME.ZIP"));
  fs::remove(tree.host("AREA1/OLD.ZIP"));
  tree.put("AREA1/FILES.BBS", whole.at("AREA1/FILES.BBS"));
  write_file(journal().host, text);
  CapturedConsole console;
  RecordedOutcomes outcomes;
  finish_interrupted_work(journal(), false, {}, outcomes);
  EXPECT_EQ(snapshot(), whole) << console.out();
  const std::vector<OutcomeRecord> saved{{.kind = OutcomeKind::Saving, .path = "D:\\Area2\\Files.Bbs"}};
  EXPECT_EQ(outcomes.of(OutcomeKind::Saving), saved);
}

TEST_F(WorkPlan, JournalIsBesideTheNetmailDirectory) {
  EXPECT_EQ(journal_path("C:\\FD\\NETMAIL\\"), "C:\\FD\\TARNELER.JNL");
  EXPECT_EQ(lock_path("C:\\FD\\NETMAIL"), "C:\\FD\\TARNELER.LCK");
  EXPECT_EQ(journal_path("C:\\NETMAIL\\"), "C:\\TARNELER.JNL");
  EXPECT_EQ(journal_path("C:\\"), "C:\\TARNELER.JNL");
}

// Finishing a journal: a file at the target is taken for the moved one only
// when it is that file or holds its bytes; any other keeps both files and both
// lines, and the step is named.
TEST_F(WorkPlan, FinishingLeavesAFileAtTheTargetThatIsNotTheCopy) {
  struct Case {
    const char* what;
    std::string at_target;
    bool is_copy;
  };
  const std::vector<Case> cases = {
      {"other bytes of another size", "an upload of GAME.ZIP", false},
      {"other bytes of the same size", "GAME.ZIQ", false},
      {"the same bytes", "GAME.ZIP", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    board();
    Plan plan;
    {
      CapturedConsole console;
      plan = plan_work({move(1, 2, "GAME.ZIP", "Moved"), move(1, 2, "TOOL.ZIP")}, tree.areas);
    }
    plan.what = "D:\\Netmail\\7.Msg";
    write_file(journal().host, journal_text(plan));
    // Stopped right after its journal; then the tosser brings in a file of that name.
    tree.put("AREA2/GAME.ZIP", c.at_target);
    CapturedConsole console;
    RecordedOutcomes outcomes;
    finish_interrupted_work(journal(), false, {}, outcomes);
    const std::vector<OutcomeRecord> both_kept{
        {.kind = OutcomeKind::BothKept, .area = 1, .to_area = 2, .name = "GAME.ZIP"}};
    const bool named = outcomes.of(OutcomeKind::BothKept) == both_kept;
    EXPECT_TRUE(named || outcomes.of(OutcomeKind::BothKept).empty());
    EXPECT_EQ(named, !c.is_copy) << console.out();
    EXPECT_EQ(tree.get("AREA2/GAME.ZIP"), c.at_target);
    EXPECT_EQ(tree.has("AREA1/GAME.ZIP"), !c.is_copy);
    EXPECT_EQ(tree.get("AREA1/FILES.BBS"), c.is_copy ? dos("OK.ZIP     old\nOLD.ZIP    Old\n")
                                                      : dos("OK.ZIP     old\nGAME.ZIP   [12]  A game\nOLD.ZIP    Old\n"));
    EXPECT_EQ(tree.get("AREA2/FILES.BBS"), c.is_copy
                                               ? dos("OTHER.ZIP  other\nTOOL.ZIP   A tool\nGAME.ZIP     [12]  Moved\n")
                                               : dos("OTHER.ZIP  other\nTOOL.ZIP   A tool\n"));
    EXPECT_FALSE(tree.has("TARNELER.JNL"));
  }
}

// --drop-journal names the reply of every kind of journal: the older kinds
// (whole files.bbs, no checksum) as well as those of today.
TEST_F(WorkPlan, TheReplyOfEveryKindOfJournalIsNamed) {
  Plan plan;
  {
    CapturedConsole console;
    plan = plan_work({describe(1, "OK.ZIP", "Described"), move(1, 2, "GAME.ZIP")}, tree.areas);
  }
  plan.what = "D:\\Netmail\\7.Msg";
  Plan by_bytes = plan;
  by_bytes.checksum = ChecksumKind::Bytes;
  const std::vector<std::pair<const char*, std::string>> kinds = {
      {"kind 1", old_journal_text(plan, false)},
      {"kind 2", old_journal_text(plan, true)},
      {"kind 3", journal_text(by_bytes)},
      {"kind 4", journal_text(plan)},
  };
  for (const auto& [kind, text] : kinds) {
    SCOPED_TRACE(kind);
    EXPECT_EQ(journal_unit(text), "D:\\Netmail\\7.Msg");
    write_file(journal().host, text);
    RecordedOutcomes outcomes;
    EXPECT_FALSE(drop_journal(journal(), outcomes));
    ASSERT_EQ(outcomes.records.size(), 1u);
    const OutcomeRecord& aside = outcomes.records.front();
    EXPECT_EQ(aside.kind, OutcomeKind::JournalMovedAside);
    EXPECT_EQ(aside.what, "D:\\Netmail\\7.Msg");
    EXPECT_EQ(aside.path, "D:\\Tarneler.Jnl");
    EXPECT_FALSE(tree.has("TARNELER.JNL"));
    int moved = 0;
    for (const auto& e : fs::directory_iterator(tree.root()))
      if (std::string name = e.path().filename().string(); name.starts_with("TARNELER-")) {
        // D:\Tarneler-20261222-104500.Jnl shown, the same beside it on the host.
        EXPECT_EQ(aside.target, "D:\\Tarneler" + name.substr(8, 16) + ".Jnl") << name;
        fs::remove(e.path()), ++moved;
      }
    EXPECT_EQ(moved, 1);
  }
  EXPECT_EQ(journal_unit("TARNELER JOURNAL 9\nunit 3:abc "), "");
}

// --drop-journal without a journal says so; with one it cannot move, it stops
// the run and leaves the journal where it is.
TEST_F(WorkPlan, DroppingTellsOfAMissingJournalAndStopsWhenItCannotMove) {
  RecordedOutcomes outcomes;
  EXPECT_FALSE(drop_journal(journal(), outcomes));
  const std::vector<OutcomeRecord> none{{.kind = OutcomeKind::NoJournalToDrop, .path = "D:\\Tarneler.Jnl"}};
  EXPECT_EQ(outcomes.records, none);

  // Another file takes the name it was to be moved to, just before it moves.
  write_file(journal().host, "TARNELER JOURNAL 4\n");
  HookDisk* seen = nullptr;
  HookDisk hook([](const std::string& kind, const std::string&) { return kind == "rename_noreplace"; },
                [&] { write_file(seen->calls().back().substr(sizeof "rename_noreplace"), "theirs"); });
  seen = &hook;
  host::UseDisk use(hook);
  outcomes.records.clear();
  EXPECT_EQ(drop_journal(journal(), outcomes), (Stop{StopReason::JournalNotMovedAside, "D:\\Tarneler.Jnl"}));
  EXPECT_TRUE(hook.fired());
  EXPECT_TRUE(outcomes.records.empty());
  EXPECT_EQ(tree.get("TARNELER.JNL"), "TARNELER JOURNAL 4\n");
}

// A journal that is there and cannot be read, or is not whole, stops the
// run before anything of it is done.
TEST_F(WorkPlan, AJournalNotReadOrDamagedStopsTheRun) {
  struct Case {
    const char* what;
    bool readable;
    StopReason reason;
  };
  for (const Case c : {Case{"damaged", true, StopReason::JournalDamaged},
                       Case{"not readable", false, StopReason::JournalNotRead}}) {
    SCOPED_TRACE(c.what);
    fs::remove(journal().host);
    // A link to nothing is there, and cannot be read.
    if (c.readable) write_file(journal().host, "TARNELER JOURNAL 4\nunit 3:abc ");
    else fs::create_symlink(tree.host("NOWHERE"), journal().host);
    const auto before = snapshot();
    RecordedOutcomes outcomes;
    const UnitResult result = finish_interrupted_work(journal(), false, {}, outcomes);
    EXPECT_EQ(result.stop, (Stop{c.reason, "D:\\Tarneler.Jnl"}));
    EXPECT_EQ(result.written, 0u);
    EXPECT_TRUE(outcomes.records.empty());
    EXPECT_EQ(snapshot(), before);
  }
}

}  // namespace

namespace {

// The journal of a reply that moves and kills files of long and quoted names
// is finished as one of DOS names is: such a name is no sign of a damaged one.
TEST_F(WorkPlan, AJournalOfLongAndQuotedNamesIsFinished) {
  tree.area(8, tree.host("LONG"), "LONG");
  tree.area(9, tree.host("LONG2"), "LONG2");
  auto long_board = [&] {
    board();
    for (const char* dir : {"LONG", "LONG2"}) {
      fs::remove_all(tree.host(dir));
      make_dirs(tree.host(dir));
    }
    tree.put("LONG/files.bbs", "\"my file.zip\" No description\n\"a\"\"b.zip\"   Old\nTEMPERATURE_SYSTEM.INO x\n");
    for (const char* f : {"my file.zip", "a\"b.zip", "TEMPERATURE_SYSTEM.INO"}) tree.put(std::string("LONG/") + f, f);
    tree.put("LONG2/files.bbs", "");
  };
  const EntryList work{move(8, 9, "my file.zip", "Moved"), kill(8, "a\"b.zip"),
                       describe(8, "TEMPERATURE_SYSTEM.INO", "Described")};
  long_board();
  apply(work);
  const auto whole = snapshot();
  // An empty files.bbs has no line ends to keep: LF, as the one read before it.
  EXPECT_EQ(whole.at("LONG2/files.bbs"), "\"my file.zip\" Moved\n");
  long_board();
  Plan plan;
  {
    CapturedConsole console;
    plan = plan_work(work, tree.areas);
  }
  plan.what = "D:\\Netmail\\7.Msg";
  write_file(journal().host, journal_text(plan));
  fs::rename(tree.host("LONG/my file.zip"), tree.host("LONG2/my file.zip"));  // done before the stop
  CapturedConsole console;
  RecordedOutcomes outcomes;
  const UnitResult result = finish_interrupted_work(journal(), false, {}, outcomes);
  EXPECT_FALSE(result.stop) << result.stop;
  ASSERT_FALSE(outcomes.records.empty());
  EXPECT_EQ(outcomes.records.front(),
            (OutcomeRecord{.kind = OutcomeKind::FinishingJournal, .what = "D:\\Netmail\\7.Msg"}));
  EXPECT_EQ(snapshot(), whole);
}

}  // namespace
