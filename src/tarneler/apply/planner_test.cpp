// SPDX-License-Identifier: GPL-2.0-or-later
#include "tarneler/apply/planner.h"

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
#include "work_entries.h"
#include "recorded_outcomes.h"
#include "work_plan_fixture.h"

namespace {

namespace fs = std::filesystem;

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

// No name that could reach outside the area's directory, nor the area's own
// files.bbs, is moved or killed.
TEST_F(WorkPlan, RefusedNamesTouchNothing) {
  for (const std::string name : {"..\\AREA2\\VICTIM.ZIP", "../AREA2/VICTIM.ZIP", "D:VICTIM.ZIP", "", ".", "..",
                                 "123456789.ABC", "FILES.BBS", "files.bbs"}) {
    const std::string line = equal_ignoring_case(name, "FILES.BBS") ? "\nFile '" + name + "' is the area's file list! Skipping!"
                             : name == "123456789.ABC" ? "\nFile '" + name + "' is longer than a DOS name! Skipping!"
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

// A file moved into an area by the reply has no line there to describe yet;
// an entry that names a directory is passed over, whatever it asks, and no
// line is written for it.
TEST_F(WorkPlan, MovedInFilesAndDirectoriesAreNamedAsSuch) {
  make_dirs(tree.host("AREA1/SUBDIR.ZIP"));
  const auto before = snapshot();
  CapturedConsole console;
  ReplyNotes notes;
  RecordedOutcomes planned;
  {
    Plan plan = plan_work({move(1, 2, "GAME.ZIP"), describe(2, "GAME.ZIP", "Too early"),
                           describe(1, "SUBDIR.ZIP", "A directory"), kill(1, "SUBDIR.ZIP"), move(1, 2, "SUBDIR.ZIP")},
                          tree.areas, {}, planned);
    notes = plan.notes;
    carry_out(plan, journal(), false, false, words);
  }
  const std::string& out = console.out();
  EXPECT_NE(out.find("\nFile 'GAME.ZIP' is moved into area 2 by this reply"), std::string::npos) << out;
  EXPECT_EQ(out.find("is not in area 2"), std::string::npos) << out;
  // Each of the three answers for the directory is passed over, and told.
  const OutcomeRecord dir{.kind = OutcomeKind::DirectoryPassedOver, .area = 1, .name = "SUBDIR.ZIP"};
  EXPECT_EQ(planned.of(OutcomeKind::DirectoryPassedOver), (std::vector<OutcomeRecord>{dir, dir, dir})) << out;
  const std::vector<OutcomeRecord> read{{.kind = OutcomeKind::ReadingList, .path = "D:\\Area1\\Files.Bbs"},
                                        {.kind = OutcomeKind::ReadingList, .path = "D:\\Area2\\Files.Bbs"}};
  EXPECT_EQ(planned.of(OutcomeKind::ReadingList), read);
  for (const char* wrong : {"could not be killed", "SUBDIR.ZIP' is not in area", "Killing", "no line ->"})
    EXPECT_EQ(out.find(wrong), std::string::npos) << wrong << out;
  for (const std::string& line : notes.refused) EXPECT_EQ(line.find("SUBDIR.ZIP"), std::string::npos) << line;
  EXPECT_TRUE(fs::is_directory(tree.host("AREA1/SUBDIR.ZIP")));
  EXPECT_FALSE(tree.has("AREA2/SUBDIR.ZIP"));
  EXPECT_EQ(tree.get("AREA1/FILES.BBS"), dos("OK.ZIP     old\nTOOL.ZIP   A tool\nOLD.ZIP    Old\n"));
  EXPECT_EQ(tree.get("AREA2/FILES.BBS"), dos("OTHER.ZIP  other\nGAME.ZIP   [12]  A game\n"));
}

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

namespace {

// An area with a host path holds long names; a FILES.RA area with a DOS path
// only DOS names, so that a long name is never moved into one. In a
// long-name area a line spelled as the name is meant before one in another
// case.
TEST_F(WorkPlan, LongNamesHoldWhereTheAreaHoldsThem) {
  tree.area(8, tree.host("LONG"), "LONG");
  tree.area(9, tree.host("LONG2"), "LONG2");
  tree.put("LONG/files.bbs", "\"my file.zip\" No description\nExact.txt    old\nEXACT.TXT    other\n");
  for (const char* f : {"my file.zip", "TEMPERATURE_SYSTEM.INO", "Exact.txt", "moved along.zip"})
    tree.put(std::string("LONG/") + f, f);
  tree.put("LONG2/files.bbs", "");
  const auto before = snapshot();
  const std::string out = apply({move(8, 2, "TEMPERATURE_SYSTEM.INO"), move(8, 2, "my file.zip"),
                                 move(8, 9, "moved along.zip", "Moved"), describe(8, "Exact.txt", "new")});
  EXPECT_NE(out.find("\nFile 'TEMPERATURE_SYSTEM.INO' is longer than a DOS name - not moved to area 2"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("\nFile 'my file.zip' holds a blank, which no DOS name holds - not moved to area 2"),
            std::string::npos)
      << out;
  auto after = snapshot();
  EXPECT_EQ(after["LONG/files.bbs"], "\"my file.zip\" No description\nExact.txt    new\nEXACT.TXT    other\n");
  // An empty files.bbs has no line ends to keep: LF, as the one read before it.
  EXPECT_EQ(after["LONG2/files.bbs"], "\"moved along.zip\" Moved\n");
  EXPECT_TRUE(tree.has("LONG2/moved along.zip"));
  for (const char* f : {"AREA2/FILES.BBS", "LONG/my file.zip", "LONG/TEMPERATURE_SYSTEM.INO"})
    EXPECT_EQ(after[f], before.at(f)) << f;
  EXPECT_FALSE(tree.has("AREA2/TEMPERATURE_SYSTEM.INO"));
}

}  // namespace
