#include "captured_console.h"
#include "tarneler/apply/unit_of_work.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <set>

#include "common/console.h"
#include "common/fatal.h"
#include "common/text.h"
#include "host/temp_files.h"
#include "area_tree_fixture.h"
#include "hook_disk.h"
#include "work_entries.h"

namespace {

namespace fs = std::filesystem;

class WorkPlan : public ::testing::Test {
 protected:
  void SetUp() override {
    tree.area(1, "D:\\AREA1", "AREA1");
    tree.area(2, "D:\\AREA2", "AREA2");
    tree.area(3, "D:\\Area1");  // area 1's directory once more
    tree.area(6, "D:\\MISSING");
    tree.area(7, "D:\\LINKED");  // a link to area 1's directory
    fs::create_directory_symlink(tree.host("AREA1"), tree.host("LINKED"));
    board();
  }

  // The board every test starts from.
  void board() {
    for (const char* dir : {"AREA1", "AREA2"}) {
      fs::remove_all(tree.host(dir));
      make_dirs(tree.host(dir));
    }
    tree.put("AREA1/FILES.BBS", dos("OK.ZIP     old\nGAME.ZIP   [12]  A game\nTOOL.ZIP   A tool\nOLD.ZIP    Old\n"));
    tree.put("AREA2/FILES.BBS", dos("OTHER.ZIP  other\n"));
    for (const char* f : {"OK.ZIP", "GAME.ZIP", "TOOL.ZIP", "OLD.ZIP"}) tree.put(std::string("AREA1/") + f, f);
    tree.put("AREA2/OTHER.ZIP", "OTHER.ZIP");
  }

  ApplyContext how(bool dry_run = false) const {
    return ApplyContext{journal(), "the reply", "", false, dry_run, {}};
  }
  JournalFile journal() const { return JournalFile{tree.host("TARNELER.JNL"), "D:\\Tarneler.Jnl"}; }

  std::string apply(const EntryList& work, bool dry_run = false) {
    CapturedConsole console;
    process_files_bbs(work, tree.areas, how(dry_run));
    EXPECT_FALSE(tree.has("TARNELER.JNL"));
    return console.out();
  }

  // Every file of the board and its bytes, by its path below the root.
  std::map<std::string, std::string> snapshot() const {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(tree.root())) {
      if (e.is_directory()) continue;
      files[fs::relative(e.path(), tree.root()).string()] = read_file(e.path().string());
    }
    return files;
  }

  AreaTree tree;
};

// Each entry that cannot be carried out is refused with its line; neither the
// file it names nor any other changes, and the rest of the work list goes on.
TEST_F(WorkPlan, RefusalsTouchNothingAndTheRestGoesOn) {
  const struct {
    const char* label;
    std::function<void(AreaTree&)> setup;
    file_entry entry;
    const char* line;
  } cases[] = {
      {"kill of a name spelled two ways on disk, neither exactly",
       [](AreaTree& t) { t.put("AREA1/foo.zip", "a"), t.put("AREA1/Foo.Zip", "b"); }, kill(1, "FOO.ZIP"),
       "\nFile 'FOO.ZIP' is ambiguous in area 1 - skipping"},
      {"description of an ambiguous name",
       [](AreaTree& t) { t.put("AREA1/foo.zip", "a"), t.put("AREA1/Foo.Zip", "b"); },
       describe(1, "FOO.ZIP", "new"), "\nFile 'FOO.ZIP' is ambiguous in area 1 - skipping"},
      {"move of an ambiguous name", [](AreaTree& t) { t.put("AREA1/foo.zip", "a"), t.put("AREA1/Foo.Zip", "b"); },
       move(1, 2, "FOO.ZIP"), "\nFile 'FOO.ZIP' is ambiguous in area 1 - skipping"},
      {"move onto a file of that name", [](AreaTree& t) { t.put("AREA2/GAME.ZIP", "another game"); },
       move(1, 2, "GAME.ZIP", "x"), "\nFile 'GAME.ZIP' already exists in area 2 - not moved"},
      {"move onto a file of that name in other case", [](AreaTree& t) { t.put("AREA2/game.zip", "another game"); },
       move(1, 2, "GAME.ZIP", "x"), "\nFile 'GAME.ZIP' already exists in area 2 - not moved"},
      {"move of a file that is not there", [](AreaTree&) {}, move(1, 2, "NONE.ZIP", "x"),
       "\nFile 'NONE.ZIP' is not in area 1 - not moved"},
      {"move of a directory", [](AreaTree& t) { make_dirs(t.host("AREA1/ADIR")); }, move(1, 2, "ADIR", "x"),
       "\n'ADIR' in area 1 is a directory - passed over"},
      {"move to an area without directory", [](AreaTree&) {}, move(1, 5, "GAME.ZIP", "x"),
       "\nArea 5 has no directory - File 'GAME.ZIP' not moved!"},
      {"move to a directory that is not on disk", [](AreaTree&) {}, move(1, 6, "GAME.ZIP", "x"),
       "\nArea 6 has no directory - File 'GAME.ZIP' not moved!"},
      {"move to an area beyond the last", [](AreaTree&) {}, move(1, 201, "GAME.ZIP", "x"),
       "\nArea 201 has no directory - File 'GAME.ZIP' not moved!"},
      {"move to its own area", [](AreaTree&) {}, move(1, 1, "GAME.ZIP", "x"),
       "\nFile 'GAME.ZIP' cannot moved to its own path!\nSkipping!"},
      {"move to its own directory", [](AreaTree&) {}, move(1, 3, "GAME.ZIP", "x"),
       "\nFile 'GAME.ZIP' cannot moved to its own path!\nSkipping!"},
      {"move to its own directory through a link", [](AreaTree&) {}, move(1, 7, "GAME.ZIP", "x"),
       "\nFile 'GAME.ZIP' cannot moved to its own path!\nSkipping!"},
      {"kill of a read-only file", [](AreaTree& t) { t.read_only("AREA1/TOOL.ZIP"); }, kill(1, "TOOL.ZIP"),
       "\nFile 'TOOL.ZIP' could not be killed in area 1 - its line stays"},
      {"kill of a directory", [](AreaTree& t) { make_dirs(t.host("AREA1/ADIR")); }, kill(1, "ADIR"),
       "\n'ADIR' in area 1 is a directory - passed over"},
      {"name that leads out of the area", [](AreaTree&) {}, kill(1, "..\\AREA2\\OTHER.ZIP"),
       "\nFile '..\\AREA2\\OTHER.ZIP' is not a plain file name! Skipping!"},
      {"the area's file list", [](AreaTree&) {}, move(1, 2, "files.bbs"),
       "\nFile 'files.bbs' is the area's file list! Skipping!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    board();
    c.setup(tree);
    auto expected = snapshot();
    expected["AREA1/FILES.BBS"].replace(0, 16, "OK.ZIP       done\r\n");
    std::string out = apply({c.entry, describe(1, "OK.ZIP", "done")});
    EXPECT_NE(out.find(c.line), std::string::npos) << out;
    EXPECT_EQ(snapshot(), expected);
  }
}

// A work list handed over is planned from its own strings, which go as its
// entries are planned: the console and the board come out as with one lent.
TEST_F(WorkPlan, AWorkListHandedOverDoesWhatALentOneDoes) {
  const struct {
    const char* label;
    EntryList work;
    const char* shows;  // a line the lent list's run shows
  } cases[] = {
      {"descriptions, a line added, a move and a kill",
       {describe(1, "OK.ZIP", "done"), describe(1, "NEW.ZIP", "new one"), move(1, 2, "GAME.ZIP", "Moved"),
        kill(1, "OLD.ZIP")},
       "\nArea 1 NEW.ZIP: no line -> new one"},
      {"refusals that name the file",
       {describe(1, "NONE.ZIP", "x"), kill(1, "GONE.ZIP"), move(1, 2, "NOPE.ZIP", "y"), move(1, 5, "TOOL.ZIP"),
        kill(1, "..\\AREA2\\OTHER.ZIP"), describe(1, "OK.ZIP", "done")},
       "\nFile 'NONE.ZIP' is not in area 1 - no line written"},
      {"a second move of one file",
       {move(1, 2, "GAME.ZIP"), kill(1, "GAME.ZIP"), describe(2, "GAME.ZIP", "z")},
       "\nFile 'GAME.ZIP' in area 1 has an earlier move or kill in this reply - skipping"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    board();
    tree.put("AREA1/NEW.ZIP", "NEW.ZIP");
    const std::string lent = apply(c.work);
    const auto lent_board = snapshot();
    board();
    tree.put("AREA1/NEW.ZIP", "NEW.ZIP");
    CapturedConsole console;
    EntryList handed = c.work;
    process_files_bbs(std::move(handed), tree.areas, how());
    EXPECT_EQ(console.out(), lent);
    EXPECT_EQ(snapshot(), lent_board);
    EXPECT_NE(lent.find(c.shows), std::string::npos) << lent;
  }
}

// No name that could reach outside the area's directory, nor the area's own
// files.bbs, is moved or killed.
TEST_F(WorkPlan, RefusedNamesTouchNothing) {
  for (const std::string name : {"..\\AREA2\\VICTIM.ZIP", "../AREA2/VICTIM.ZIP", "D:VICTIM.ZIP", "", ".", "..",
                                 "123456789.ABC", "FILES.BBS", "files.bbs"}) {
    const std::string line = equal_ignoring_case(name, "FILES.BBS")
                                 ? "\nFile '" + name + "' is the area's file list! Skipping!"
                                 : "\nFile '" + name + "' is not a plain file name! Skipping!";
    for (const file_entry& entry : {move(1, 2, name.c_str()), kill(1, name)}) {
      SCOPED_TRACE(name + (entry.kill ? " killed" : " moved"));
      board();
      tree.put("AREA2/VICTIM.ZIP", "keep");
      tree.put("AREA1/123456789.AB", "keep");
      auto expected = snapshot();
      expected["AREA1/FILES.BBS"].replace(0, 16, "OK.ZIP       done\r\n");
      std::string out = apply({entry, describe(1, "OK.ZIP", "done")});
      EXPECT_NE(out.find(line), std::string::npos) << out;
      EXPECT_EQ(snapshot(), expected);
    }
  }
}

// A moved file keeps its bytes, its spelling on disk and its date.
TEST_F(WorkPlan, MovedFileKeepsItsBytesSpellingAndDate) {
  fs::remove(tree.host("AREA1/GAME.ZIP"));
  tree.put("AREA1/game.zip", "game bytes\r\n\x1a rest");
  struct timespec old_times[2] = {{1000000000, 0}, {1000000000, 0}};
  utimensat(AT_FDCWD, tree.host("AREA1/game.zip").c_str(), old_times, 0);
  std::string out = apply({move(1, 2, "GAME.ZIP")});
  EXPECT_NE(out.find("\nMoving D:\\Area1\\Game.Zip to D:\\Area2\\Game.Zip"), std::string::npos) << out;
  EXPECT_FALSE(tree.has("AREA1/game.zip"));
  EXPECT_EQ(tree.get("AREA2/game.zip"), "game bytes\r\n\x1a rest");
  struct stat st;
  ASSERT_EQ(stat(tree.host("AREA2/game.zip").c_str(), &st), 0);
  EXPECT_EQ(st.st_mtim.tv_sec, 1000000000);
}

TEST_F(WorkPlan, OnePlaceTakesOneMoveOrKillInAReply) {
  std::string out = apply({move(1, 2, "GAME.ZIP"), kill(2, "GAME.ZIP"), move(1, 2, "TOOL.ZIP"), kill(1, "TOOL.ZIP")});
  EXPECT_NE(out.find("\nFile 'GAME.ZIP' in area 2 has an earlier move or kill in this reply - skipping"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("\nFile 'TOOL.ZIP' in area 1 has an earlier move or kill in this reply - skipping"),
            std::string::npos)
      << out;
  EXPECT_EQ(tree.get("AREA2/GAME.ZIP"), "GAME.ZIP");
  EXPECT_EQ(tree.get("AREA2/TOOL.ZIP"), "TOOL.ZIP");
  EXPECT_EQ(tree.get("AREA2/FILES.BBS"), dos("OTHER.ZIP  other\nTOOL.ZIP   A tool\nGAME.ZIP   [12]  A game\n"));
}

// The line and the file are always the same file: with FOO.ZIP and foo.zip
// side by side, FOO.ZIP's entry acts on its own file and its own line.
TEST_F(WorkPlan, NamesThatDifferOnlyInCaseKeepTheirOwnLines) {
  tree.put("AREA1/FOO.ZIP", "upper");
  tree.put("AREA1/foo.zip", "lower");
  tree.put("AREA1/FILES.BBS", dos("foo.zip    lower\nFOO.ZIP    upper\n"));
  apply({kill(1, "FOO.ZIP"), describe(1, "foo.zip", "still here")});
  EXPECT_FALSE(tree.has("AREA1/FOO.ZIP"));
  EXPECT_EQ(tree.get("AREA1/foo.zip"), "lower");
  EXPECT_EQ(tree.get("AREA1/FILES.BBS"), dos("foo.zip      still here\n"));
}

TEST_F(WorkPlan, DownloadCountersStay) {
  tree.put("AREA1/FILES.BBS", dos("OK.ZIP     [3] Placeholder\nGAME.ZIP   [12]  A game\nTOOL.ZIP   [7]\n"
                                  "OLD.ZIP    [not a counter] x\n"));
  apply({describe(1, "OK.ZIP", "Real text"), describe(1, "TOOL.ZIP", "Tools"), describe(1, "OLD.ZIP", "Old"),
         move(1, 2, "GAME.ZIP", "Moved game")});
  EXPECT_EQ(tree.get("AREA1/FILES.BBS"), dos("OK.ZIP       [3] Real text\nTOOL.ZIP     [7] Tools\nOLD.ZIP      Old\n"));
  EXPECT_EQ(tree.get("AREA2/FILES.BBS"), dos("OTHER.ZIP  other\nGAME.ZIP     [12]  Moved game\n"));
}

TEST_F(WorkPlan, BareCarriageReturnsEndLines) {
  tree.put("AREA1/FILES.BBS", "OK.ZIP     old\rGAME.ZIP   game\rTOOL.ZIP   tool\nOLD.ZIP    last");
  std::string out = apply({describe(1, "GAME.ZIP", "New game")});
  EXPECT_NE(out.find("\nArea 1 GAME.ZIP: game -> New game"), std::string::npos) << out;
  EXPECT_EQ(tree.get("AREA1/FILES.BBS"), "OK.ZIP     old\r\nGAME.ZIP     New game\r\nTOOL.ZIP   tool\r\nOLD.ZIP    last");
}

TEST_F(WorkPlan, AppliedTwiceGivesTheBoardOfOnce) {
  const EntryList work{describe(1, "OK.ZIP", "Described"), move(1, 2, "GAME.ZIP", "Moved"), kill(1, "OLD.ZIP"),
                       move(1, 2, "TOOL.ZIP"), describe(2, "OTHER.ZIP", "Also described")};
  apply(work);
  const auto once = snapshot();
  EXPECT_EQ(once.at("AREA1/FILES.BBS"), dos("OK.ZIP       Described\n"));
  EXPECT_EQ(once.at("AREA2/FILES.BBS"),
            dos("OTHER.ZIP    Also described\nTOOL.ZIP   A tool\nGAME.ZIP     [12]  Moved\n"));
  std::string again = apply(work);
  EXPECT_EQ(snapshot(), once);
  EXPECT_EQ(again.find("Saving"), std::string::npos) << again;
}

TEST_F(WorkPlan, DryRunShowsTheRealRunsLinesAndChangesNothing) {
  const EntryList work{describe(1, "OK.ZIP", "Described"), move(1, 2, "GAME.ZIP", "Moved"), kill(1, "OLD.ZIP"),
                       move(1, 2, "NONE.ZIP")};
  const auto before = snapshot();
  std::string dry = apply(work, true);
  EXPECT_EQ(snapshot(), before);
  std::string real = apply(work);
  EXPECT_EQ(dry, real);
  EXPECT_NE(real, "");
}

// A move that fails after the plan was made (the file went meanwhile) is
// named, and the file's line stays where the file was.
TEST_F(WorkPlan, MoveThatFailsLeavesTheLineWhereTheFileIs) {
  Plan plan;
  {
    CapturedConsole console;
    plan = plan_work({move(1, 2, "GAME.ZIP", "Moved"), kill(1, "OLD.ZIP")}, tree.areas);
  }
  fs::remove(tree.host("AREA1/GAME.ZIP"));
  CapturedConsole console;
  EXPECT_EQ(carry_out(plan, journal(), false, false), 1u);
  EXPECT_NE(console.out().find("\nMoving D:\\Area1\\Game.Zip to D:\\Area2\\Game.Zip"
                               "\nFile 'GAME.ZIP' could not be moved to area 2 - its line stays in area 1"),
            std::string::npos)
      << console.out();
  EXPECT_EQ(tree.get("AREA1/FILES.BBS"), dos("OK.ZIP     old\nGAME.ZIP   [12]  A game\nTOOL.ZIP   A tool\n"));
  EXPECT_EQ(tree.get("AREA2/FILES.BBS"), dos("OTHER.ZIP  other\n"));
  EXPECT_FALSE(tree.has("TARNELER.JNL"));
}

// The change lines shown as a files.bbs is saved tell what it gets, also
// where that is not what was planned: a move failed and its file kept its
// line, or another writer changed the line meanwhile.
TEST_F(WorkPlan, ChangesShownAreThoseOfTheTextWritten) {
  const struct {
    const char* label;
    EntryList work;
    std::function<void(AreaTree&)> meanwhile;
    const char* shown;
    const char* not_shown;
    const char* line;  // the line the files.bbs gets
  } cases[] = {
      {"a failed move leaves the line to a later description",
       {move(1, 2, "GAME.ZIP"), describe(1, "GAME.ZIP", "Kept here")},
       [](AreaTree& t) { fs::remove(t.host("AREA1/GAME.ZIP")); }, "\nArea 1 GAME.ZIP: [12]  A game -> [12]  Kept here",
       "\nSaving D:\\Area2", "GAME.ZIP     [12]  Kept here\r\n"},
      {"a line changed by another writer",
       {describe(1, "OK.ZIP", "done")},
       [](AreaTree& t) {
         t.put("AREA1/FILES.BBS", dos("OK.ZIP     edited\nGAME.ZIP   [12]  A game\nTOOL.ZIP   A tool\nOLD.ZIP    Old\n"));
       },
       "\nArea 1 OK.ZIP: edited -> done", "old -> done", "OK.ZIP       done\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    board();
    Plan plan;
    {
      CapturedConsole console;
      plan = plan_work(c.work, tree.areas);
    }
    c.meanwhile(tree);
    CapturedConsole console;
    carry_out(plan, journal(), false, false);
    EXPECT_NE(console.out().find(c.shown), std::string::npos) << console.out();
    EXPECT_EQ(console.out().find(c.not_shown), std::string::npos) << console.out();
    EXPECT_NE(tree.get("AREA1/FILES.BBS").find(c.line), std::string::npos) << tree.get("AREA1/FILES.BBS");
  }
}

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
    finish_interrupted_work(journal(), false, {});
    EXPECT_TRUE(console.out().starts_with("\nFinishing the work of D:\\Netmail\\7.Msg left by an interrupted run"))
        << console.out();
    EXPECT_EQ(snapshot(), whole);
  }
}

// A description of several lines: its continuation lines are in the journal
// and come out of a stopped run as out of a whole one.
TEST_F(WorkPlan, ContinuationLinesGoThroughTheJournal) {
  tree.put("AREA1/FILES.BBS", dos("OK.ZIP     old\n    | old second\nGAME.ZIP   [12]  A game\n"));
  const std::string board_now = tree.get("AREA1/FILES.BBS");
  EntryList work{describe(1, "OK.ZIP", "First"), describe(1, "GAME.ZIP", "Game")};
  work.front().further = {"    | second\n", "    |\n", "    | fourth\n"};
  const std::string out = apply(work);
  EXPECT_EQ(tree.get("AREA1/FILES.BBS"),
            dos("OK.ZIP       First\n    | second\n    |\n    | fourth\nGAME.ZIP     [12]  Game\n"));
  EXPECT_NE(out.find("\nArea 1 OK.ZIP: old (+1 line) -> First (+3 lines)\n"), std::string::npos) << out;
  EXPECT_NE(out.find("\nArea 1 GAME.ZIP: [12]  A game -> [12]  Game\n"), std::string::npos) << out;
  const std::string whole = tree.get("AREA1/FILES.BBS");

  tree.put("AREA1/FILES.BBS", board_now);
  Plan plan;
  {
    CapturedConsole console;
    plan = plan_work(work, tree.areas);
  }
  const std::string text = journal_text(plan);
  std::optional<Plan> back = parse_journal(text, journal().host);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->steps[0].further, work.front().further);
  EXPECT_TRUE(back->steps[1].further.empty());
  EXPECT_EQ(journal_text(*back), text);
  write_file(journal().host, text);
  {
    CapturedConsole console;
    finish_interrupted_work(journal(), false, {});
  }
  EXPECT_EQ(tree.get("AREA1/FILES.BBS"), whole);
  EXPECT_FALSE(tree.has("TARNELER.JNL"));
}

// A journal as older tarnelers wrote it: each files.bbs whole, the steps
// without what they carry (kind 1) or with continuation lines (kind 2), no
// checksum.
std::string old_journal_text(const Plan& plan, bool with_further) {
  auto field = [](std::string& out, const std::string& t) { out += std::to_string(t.size()) + ":" + t + " "; };
  auto number = [](std::string& out, long long n) { out += std::to_string(n) + " "; };
  std::string out = with_further ? "TARNELER JOURNAL 2\n" : "TARNELER JOURNAL 1\n";
  out += "unit ";
  field(out, plan.what);
  field(out, plan.reply);
  number(out, plan.kill_reply);
  number(out, (long long)plan.lists.size());
  number(out, (long long)plan.steps.size());
  out += "\n";
  for (const PlannedList& list : plan.lists) {
    // Such a journal held each files.bbs whole, as it was when planned.
    std::vector<std::string> lines;
    FileLines in;
    std::string_view line;
    if (list.existed && in.open(list.host_path))
      while (in.next(line)) lines.emplace_back(line);
    out += "list ";
    field(out, list.path);
    field(out, list.host_path);
    number(out, list.existed);
    number(out, (long long)lines.size());
    out += "\n";
    for (const std::string& text : lines) field(out, text);
    out += "\n";
  }
  for (const PlanStep& st : plan.steps) {
    out += "step ";
    out += char(st.kind);
    out += " ";
    for (long long n : {(long long)st.failed, (long long)st.same_spelling, (long long)st.area, (long long)st.move_to,
                        (long long)st.list, (long long)st.target_list})
      number(out, n);
    for (const std::string* f : {&st.name, &st.description, &st.source, &st.target, &st.shown_source, &st.shown_target})
      field(out, *f);
    if (with_further) {
      number(out, (long long)st.further.size());
      for (const std::string& line : st.further) field(out, line);
    }
    out += "\n";
  }
  return out + "end\n";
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
    finish_interrupted_work(journal(), false, {});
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
  finish_interrupted_work(journal(), false, {});
  EXPECT_EQ(snapshot(), whole) << console.out();
  EXPECT_EQ(console.out().find("Saving D:\\Area1"), std::string::npos) << console.out();
  EXPECT_NE(console.out().find("Saving D:\\Area2\\Files.Bbs back to disk"), std::string::npos) << console.out();
}

TEST_F(WorkPlan, JournalReadsBackWholeOrNotAtAll) {
  tree.put("AREA1/FILES.BBS", dos("OK.ZIP     old\nGAME.ZIP   12:3 odd \x01\x7f bytes\nno line end"));
  Plan plan;
  {
    CapturedConsole console;
    plan = plan_work({describe(1, "OK.ZIP", "a: b 3:x\n"), move(1, 2, "GAME.ZIP"), kill(1, "TOOL.ZIP")}, tree.areas);
  }
  plan.what = "D:\\Netmail\\1.Msg";
  plan.reply = tree.host("1.MSG");
  plan.kill_reply = true;
  plan.steps[1].failed = true;
  plan.notes.refused = {"File 'A.ZIP' is ambiguous in area 1 - skipping", "Skipping!"};
  plan.notes.unanswered = {"No answer for B.ZIP - left as it is"};
  plan.receipt = "to 2:10/3.4 \n refused ";  // its own text, whatever it holds
  const std::string text = journal_text(plan);
  std::optional<Plan> back = parse_journal(text, journal().host);
  ASSERT_TRUE(back);
  EXPECT_EQ(journal_text(*back), text);
  EXPECT_EQ(back->lists.size(), 2u);
  // The journal keeps no files.bbs whole: checksums of what it held and will hold.
  EXPECT_TRUE(back->lists[0].lines.empty());
  EXPECT_EQ(back->lists[0].before, plan.lists[0].before);
  EXPECT_EQ(back->lists[0].after, plan.lists[0].after);
  EXPECT_NE(back->lists[0].before, back->lists[0].after);
  // A move without a text carries its entry whole, in its step.
  EXPECT_EQ(back->steps[1].carried, "GAME.ZIP   12:3 odd \x01\x7f bytes\n");
  EXPECT_TRUE(back->steps[1].failed);
  EXPECT_EQ(back->notes.refused, plan.notes.refused);
  EXPECT_EQ(back->notes.unanswered, plan.notes.unanswered);
  EXPECT_EQ(back->receipt, plan.receipt);
  // A journal cut anywhere, or with bytes behind its end, is no journal.
  for (std::size_t cut : {std::size_t(0), std::size_t(5), text.size() / 2, text.size() - 1})
    EXPECT_FALSE(parse_journal(text.substr(0, cut), journal().host)) << cut;
  EXPECT_FALSE(parse_journal(text + "x", journal().host));

  // One that cannot be read ends the run and is kept for the sysop.
  write_file(journal().host, text.substr(0, text.size() / 2));
  try {
    CapturedConsole console;
    finish_interrupted_work(journal(), false, {});
    ADD_FAILURE() << "no failure";
  } catch (const Fatal& f) {
    EXPECT_EQ(f.text, "\nThe journal D:\\Tarneler.Jnl is damaged - nothing of it is done");
  }
  EXPECT_TRUE(tree.has("TARNELER.JNL"));
}

// Another file system for the target: the file is copied, flushed and renamed
// into place, and the source goes only after that.
TEST(WorkPlanAcrossFileSystems, CopiesThenDeletesTheSource) {
  struct stat tmp_st, shm_st;
  TempDir here;
  if (stat("/dev/shm", &shm_st) != 0 || stat(here.path().c_str(), &tmp_st) != 0 ||
      shm_st.st_dev == tmp_st.st_dev || access("/dev/shm", W_OK) != 0)
    GTEST_SKIP() << "no second file system to move across";
  std::string shm_dir = "/dev/shm/tarnel-move-" + std::to_string(getpid());
  make_dirs(shm_dir);
  ScopedEnv e("TARNEL_DRIVE_E", shm_dir);
  ScopedEnv d("TARNEL_DRIVE_D", here.path());
  make_dirs(here / "AREA1");
  write_file(here / "AREA1/GAME.ZIP", std::string(200000, 'g'));
  write_file(here / "AREA1/FILES.BBS", dos("GAME.ZIP   A game\n"));
  struct timespec old_times[2] = {{1000000000, 0}, {1000000000, 0}};
  utimensat(AT_FDCWD, (here / "AREA1/GAME.ZIP").c_str(), old_times, 0);
  AreaTable areas;
  areas.dirs[0] = "D:\\AREA1";
  areas.dirs[1] = "E:\\";

  CapturedConsole console;
  process_files_bbs({move(1, 2, "GAME.ZIP")}, areas,
                    ApplyContext{JournalFile{here / "TARNELER.JNL", "D:\\Tarneler.Jnl"}, "the reply", "", false, false, {}});
  EXPECT_NE(console.out().find("\nMoving D:\\Area1\\Game.Zip to E:\\Game.Zip"), std::string::npos) << console.out();
  EXPECT_FALSE(file_exists(here / "AREA1/GAME.ZIP"));
  EXPECT_EQ(read_file(shm_dir + "/GAME.ZIP"), std::string(200000, 'g'));
  struct stat st;
  ASSERT_EQ(stat((shm_dir + "/GAME.ZIP").c_str(), &st), 0);
  EXPECT_EQ(st.st_mtim.tv_sec, 1000000000);
  std::set<std::string> names;  // no temporary file stays behind
  for (const auto& entry : fs::directory_iterator(shm_dir)) names.insert(entry.path().filename());
  EXPECT_EQ(names, (std::set<std::string>{"FILES.BBS", "GAME.ZIP"}));
  fs::remove_all(shm_dir);
}

TEST_F(WorkPlan, JournalIsBesideTheNetmailDirectory) {
  EXPECT_EQ(journal_path("C:\\FD\\NETMAIL\\"), "C:\\FD\\TARNELER.JNL");
  EXPECT_EQ(lock_path("C:\\FD\\NETMAIL"), "C:\\FD\\TARNELER.LCK");
  EXPECT_EQ(journal_path("C:\\NETMAIL\\"), "C:\\TARNELER.JNL");
  EXPECT_EQ(journal_path("C:\\"), "C:\\TARNELER.JNL");
}

}  // namespace

namespace {

// An answer for a file of the area that has no line gets one; one for a file
// that is neither there nor in files.bbs, and a kill of such a file, are named.
TEST_F(WorkPlan, FilesWithoutLines) {
  tree.put("AREA1/NEW.ZIP", "uploaded, no line yet");
  const auto before = snapshot();
  std::string out = apply({describe(1, "NEW.ZIP", "A new upload"), describe(1, "GHOST.ZIP", "Nowhere"),
                           kill(1, "GHOST.ZIP"), move(1, 2, "NEW.ZIP")});
  EXPECT_NE(out.find("\nFile 'GHOST.ZIP' is not in area 1 - no line written"), std::string::npos) << out;
  EXPECT_NE(out.find("\nFile 'GHOST.ZIP' is not in area 1 - nothing to kill"), std::string::npos) << out;
  EXPECT_EQ(out.find("GHOST.ZIP: killed"), std::string::npos) << out;
  EXPECT_EQ(out.find("Killing"), std::string::npos) << out;
  // The line written for it goes with it when it is moved in the same reply.
  EXPECT_EQ(tree.get("AREA1/FILES.BBS"), before.at("AREA1/FILES.BBS"));
  EXPECT_EQ(tree.get("AREA2/FILES.BBS"), dos("OTHER.ZIP  other\nNEW.ZIP      A new upload\n"));

  board();
  tree.put("AREA1/NEW.ZIP", "uploaded, no line yet");
  out = apply({describe(1, "NEW.ZIP", "A new upload")});
  EXPECT_NE(out.find("\nArea 1 NEW.ZIP: no line -> A new upload"), std::string::npos) << out;
  EXPECT_EQ(tree.get("AREA1/FILES.BBS"),
            dos("OK.ZIP     old\nGAME.ZIP   [12]  A game\nTOOL.ZIP   A tool\nOLD.ZIP    Old\nNEW.ZIP      A new upload\n"));
  // A kill of a file that has a line but is gone from the disk still takes the line.
  fs::remove(tree.host("AREA1/OLD.ZIP"));
  out = apply({kill(1, "NEW.ZIP"), kill(1, "OLD.ZIP")});
  EXPECT_NE(out.find("\nArea 1 OLD.ZIP: killed"), std::string::npos) << out;
  EXPECT_EQ(tree.get("AREA1/FILES.BBS"), dos("OK.ZIP     old\nGAME.ZIP   [12]  A game\nTOOL.ZIP   A tool\n"));
}


// A file that comes into the target area after the plan (an upload of the
// same name), just as the moved file is put in, or over it before its source
// goes, is never replaced nor taken for the moved one: both
// files stay, each with its own line, and the step is named. So too when the
// moved file is a link (a second name of it, or one made anew) and when it is
// copied across file systems.
TEST_F(WorkPlan, AnUploadAtTheTargetIsNeverReplaced) {
  struct Case {
    const char* what;
    std::function<void()> source;  // what area 1's GAME.ZIP is
    bool across = false;           // area 2 on another file system
    bool no_links = false;         // no hard link can be made
  };
  const std::vector<Case> cases = {
      {"a file", [] {}},
      {"a file copied across file systems", [] {}, true},
      {"a file where no hard link can be made", [] {}, false, true},
      {"a link that still reaches its file from the target",
       [this] {
         tree.put("STORE/GAME.ZIP", "the game");
         fs::remove(tree.host("AREA1/GAME.ZIP"));
         fs::create_symlink(tree.host("STORE/GAME.ZIP"), tree.host("AREA1/GAME.ZIP"));
       }},
      {"a link made anew in the target",
       [this] {
         tree.put("AREA1/GAME.REAL", "the game");
         fs::remove(tree.host("AREA1/GAME.ZIP"));
         fs::create_symlink("GAME.REAL", tree.host("AREA1/GAME.ZIP"));
       }},
  };
  const std::string target = tree.host("AREA2/GAME.ZIP");
  for (const Case& c : cases)
    for (int moment : {0, 1, 2}) {
      // A file renamed in (no hard link) has no second name: one renamed over
      // it by another writer is that writer's doing.
      if (c.no_links && moment == 2) continue;
      static const char* const kMoments[] = {", arriving after the plan", ", arriving as it is put in",
                                             ", renamed over it before its source goes"};
      SCOPED_TRACE(std::string(c.what) + kMoments[moment]);
      board();
      c.source();
      const std::string source_bytes = tree.get("AREA1/GAME.ZIP");
      Plan plan;
      {
        CapturedConsole console;
        plan = plan_work({move(1, 2, "GAME.ZIP", "Moved"), move(1, 2, "TOOL.ZIP")}, tree.areas);
      }
      auto upload = [&] {
        write_file(target + ".up", "an upload");
        fs::rename(target + ".up", target);
      };
      if (moment == 0) upload();
      HookDisk hook([&](const std::string& kind, const std::string& path) {
        if (moment == 1) return (kind == "link" || kind == "symlink" || kind == "rename_noreplace") && path == target;
        return moment == 2 && kind == "sync_dir" && path == tree.host("AREA2");
      }, upload);
      if (c.across) hook.other_file_system(tree.host("AREA2"));
      if (c.no_links) hook.no_hard_links();
      CapturedConsole console;
      {
        host::UseDisk use(hook);
        carry_out(plan, journal(), false, false);
      }
      EXPECT_EQ(hook.fired(), moment != 0);
      EXPECT_NE(console.out().find("\nFile 'GAME.ZIP' in area 2 is not the copy of area 1's - both kept"),
                std::string::npos)
          << console.out();
      EXPECT_EQ(tree.get("AREA2/GAME.ZIP"), "an upload");
      EXPECT_EQ(tree.get("AREA1/GAME.ZIP"), source_bytes);
      EXPECT_EQ(tree.get("AREA1/FILES.BBS"), dos("OK.ZIP     old\nGAME.ZIP   [12]  A game\nOLD.ZIP    Old\n"));
      EXPECT_EQ(tree.get("AREA2/FILES.BBS"), dos("OTHER.ZIP  other\nTOOL.ZIP   A tool\n"));
      EXPECT_EQ(tree.get("AREA2/TOOL.ZIP"), "TOOL.ZIP");
      EXPECT_FALSE(tree.has("TARNELER.JNL"));
      for (const auto& e : fs::directory_iterator(tree.host("AREA2")))
        EXPECT_FALSE(host::is_temporary_name(e.path().filename().string())) << e.path();
    }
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
    finish_interrupted_work(journal(), false, {});
    const bool named = console.out().find("\nFile 'GAME.ZIP' in area 2 is not the copy of area 1's - both kept") !=
                       std::string::npos;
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

// Another writer changes a files.bbs after its new text was prepared and
// before that text takes its place (here: while the journal is written). The
// change stays, and the unit's steps go again on what the file holds then.
TEST_F(WorkPlan, AChangeBetweenPrepareAndPutInPlaceIsKept) {
  const std::string bbs = tree.host("AREA2/FILES.BBS");
  struct Case {
    const char* what;
    std::function<void()> change;
  };
  const std::vector<Case> cases = {
      {"appended", [&] { write_file(bbs, read_file(bbs) + dos("NEW.ZIP    an upload\n")); }},
      {"written beside and renamed over it",
       [&] {
         write_file(bbs + ".new", dos("OTHER.ZIP  other\nNEW.ZIP    an upload\n"));
         fs::rename(bbs + ".new", bbs);
       }},
      {"rewritten in place, same size and time",
       [&] {
         struct stat st;
         ASSERT_EQ(stat(bbs.c_str(), &st), 0);
         int fd = ::open(bbs.c_str(), O_WRONLY);
         ASSERT_GE(fd, 0);
         ASSERT_EQ(pwrite(fd, "newer", 5, 11), 5);
         ::close(fd);
         struct timespec times[2] = {st.st_atim, st.st_mtim};
         utimensat(AT_FDCWD, bbs.c_str(), times, 0);
       }},
  };
  const std::map<std::string, std::string> want = {
      {"appended", dos("OTHER.ZIP  other\nNEW.ZIP    an upload\nGAME.ZIP     [12]  Moved\n")},
      {"written beside and renamed over it", dos("OTHER.ZIP  other\nNEW.ZIP    an upload\nGAME.ZIP     [12]  Moved\n")},
      {"rewritten in place, same size and time", dos("OTHER.ZIP  newer\nGAME.ZIP     [12]  Moved\n")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    board();
    Plan plan;
    {
      CapturedConsole console;
      plan = plan_work({move(1, 2, "GAME.ZIP", "Moved"), describe(1, "OK.ZIP", "Described")}, tree.areas);
    }
    HookDisk hook([&](const std::string& kind, const std::string& path) {
      return kind == "rename" && path == journal().host;
    }, c.change);
    {
      host::UseDisk use(hook);
      CapturedConsole console;
      carry_out(plan, journal(), false, false);
    }
    EXPECT_TRUE(hook.fired());
    EXPECT_EQ(tree.get("AREA2/FILES.BBS"), want.at(c.what));
    EXPECT_EQ(tree.get("AREA1/FILES.BBS"), dos("OK.ZIP       Described\nTOOL.ZIP   A tool\nOLD.ZIP    Old\n"));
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
    CapturedConsole console;
    drop_journal(journal());
    EXPECT_NE(console.out().find("\nIt was for D:\\Netmail\\7.Msg - look over its areas and run it again"),
              std::string::npos)
        << console.out();
    EXPECT_FALSE(tree.has("TARNELER.JNL"));
    for (const auto& e : fs::directory_iterator(tree.root()))
      if (e.path().filename().string().starts_with("TARNELER-")) fs::remove(e.path());
  }
  EXPECT_EQ(journal_unit("TARNELER JOURNAL 9\nunit 3:abc "), "");
}

// A file moved into an area by the reply has no line there to describe yet;
// an entry that names a directory is passed over, whatever it asks, and no
// line is written for it.
TEST_F(WorkPlan, MovedInFilesAndDirectoriesAreNamedAsSuch) {
  make_dirs(tree.host("AREA1/SUBDIR.ZIP"));
  const auto before = snapshot();
  CapturedConsole console;
  ReplyNotes notes;
  {
    Plan plan = plan_work({move(1, 2, "GAME.ZIP"), describe(2, "GAME.ZIP", "Too early"),
                           describe(1, "SUBDIR.ZIP", "A directory"), kill(1, "SUBDIR.ZIP"), move(1, 2, "SUBDIR.ZIP")},
                          tree.areas);
    notes = plan.notes;
    carry_out(plan, journal(), false, false);
  }
  const std::string& out = console.out();
  EXPECT_NE(out.find("\nFile 'GAME.ZIP' is moved into area 2 by this reply"), std::string::npos) << out;
  EXPECT_EQ(out.find("is not in area 2"), std::string::npos) << out;
  const std::string dir_line = "\n'SUBDIR.ZIP' in area 1 is a directory - passed over";
  EXPECT_NE(out.find(dir_line), std::string::npos) << out;
  for (const char* wrong : {"could not be killed", "SUBDIR.ZIP' is not in area", "Killing", "no line ->"})
    EXPECT_EQ(out.find(wrong), std::string::npos) << wrong << out;
  for (const std::string& line : notes.refused) EXPECT_EQ(line.find("SUBDIR.ZIP"), std::string::npos) << line;
  EXPECT_TRUE(fs::is_directory(tree.host("AREA1/SUBDIR.ZIP")));
  EXPECT_FALSE(tree.has("AREA2/SUBDIR.ZIP"));
  EXPECT_EQ(tree.get("AREA1/FILES.BBS"), dos("OK.ZIP     old\nTOOL.ZIP   A tool\nOLD.ZIP    Old\n"));
  EXPECT_EQ(tree.get("AREA2/FILES.BBS"), dos("OTHER.ZIP  other\nGAME.ZIP   [12]  A game\n"));
}


// Where no hard link can be made, a moved file is renamed without replacing,
// and its new name is synced before anything else: a later sync of its old
// directory must not make its going certain while its new name is not.
TEST_F(WorkPlan, WithoutHardLinksTheNewNameIsSyncedAtOnce) {
  Plan plan;
  {
    CapturedConsole console;
    plan = plan_work({move(1, 2, "GAME.ZIP", "Moved"), move(2, 1, "OTHER.ZIP")}, tree.areas);
  }
  HookDisk hook([](const std::string&, const std::string&) { return false; }, [] {});
  hook.no_hard_links();
  {
    host::UseDisk use(hook);
    CapturedConsole console;
    carry_out(plan, journal(), false, false);
  }
  EXPECT_EQ(tree.get("AREA2/GAME.ZIP"), "GAME.ZIP");
  EXPECT_EQ(tree.get("AREA1/OTHER.ZIP"), "OTHER.ZIP");
  EXPECT_FALSE(tree.has("AREA1/GAME.ZIP"));
  EXPECT_FALSE(tree.has("AREA2/OTHER.ZIP"));
  const auto& calls = hook.calls();
  for (const auto& [file, dir] : {std::pair{"AREA2/GAME.ZIP", "AREA2"}, std::pair{"AREA1/OTHER.ZIP", "AREA1"}}) {
    auto at = std::find(calls.begin(), calls.end(), "rename_noreplace " + tree.host(file));
    ASSERT_NE(at, calls.end()) << file;
    ASSERT_NE(at + 1, calls.end()) << file;
    EXPECT_EQ(at[1], "sync_dir " + tree.host(dir)) << file;
  }
}

// A file that comes in under the moved file's old name after the move put
// the file at its target, and before the source goes, is another file: it
// stays, and the moved file is at its target with its line.
TEST_F(WorkPlan, AnUploadAtTheSourceBeforeItGoesStays) {
  Plan plan;
  {
    CapturedConsole console;
    plan = plan_work({move(1, 2, "GAME.ZIP", "Moved")}, tree.areas);
  }
  const std::string source = tree.host("AREA1/GAME.ZIP");
  HookDisk hook([&](const std::string& kind, const std::string& path) {
    return kind == "sync_dir" && path == tree.host("AREA2");
  }, [&] {
    write_file(source + ".up", "an upload");
    fs::rename(source + ".up", source);
  });
  {
    host::UseDisk use(hook);
    CapturedConsole console;
    carry_out(plan, journal(), false, false);
  }
  EXPECT_TRUE(hook.fired());
  EXPECT_EQ(tree.get("AREA1/GAME.ZIP"), "an upload");
  EXPECT_EQ(tree.get("AREA2/GAME.ZIP"), "GAME.ZIP");
  EXPECT_EQ(tree.get("AREA2/FILES.BBS"), dos("OTHER.ZIP  other\nGAME.ZIP     [12]  Moved\n"));
}

}  // namespace

namespace {

// The steps of each files.bbs, and the moves into it, in the plan's order:
// what lets every list's steps be gone through once rather than the whole
// plan once per list.
TEST(StepsByList, GivesEachListItsStepsAndArrivalsInOrder) {
  using Kind = PlanStep::Kind;
  struct Case {
    Kind kind;
    std::size_t list, target;
    bool failed;
  };
  const std::vector<Case> cases = {
      {Kind::Describe, 2, 0, false}, {Kind::Move, 0, 2, false}, {Kind::Kill, 1, 0, false},
      {Kind::Move, 2, 1, true},      {Kind::Add, 0, 0, false},  {Kind::Move, 1, 2, false},
  };
  Plan plan;
  plan.lists.resize(3);
  for (const Case& c : cases) {
    PlanStep& step = plan.steps.emplace_back();
    step.kind = c.kind;
    step.list = c.list;
    step.target_list = c.target;
    step.failed = c.failed;
  }
  const StepsByList by(plan);
  ASSERT_EQ(by.own.size(), 3u);
  ASSERT_EQ(by.arriving.size(), 3u);
  EXPECT_EQ(by.own[0], (std::vector<std::size_t>{1, 4}));
  EXPECT_EQ(by.own[1], (std::vector<std::size_t>{2, 5}));
  EXPECT_EQ(by.own[2], (std::vector<std::size_t>{0, 3}));
  // A failed move brings nothing; only moves arrive, an Add's list 0 is not a target.
  EXPECT_EQ(by.arriving[0], (std::vector<std::size_t>{}));
  EXPECT_EQ(by.arriving[1], (std::vector<std::size_t>{}));
  EXPECT_EQ(by.arriving[2], (std::vector<std::size_t>{1, 5}));
}

}  // namespace
