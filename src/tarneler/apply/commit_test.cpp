// SPDX-License-Identifier: GPL-2.0-or-later
#include "tarneler/apply/commit.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <set>

#include "worded_context.h"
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
  RecordedOutcomes outcomes;
  EXPECT_EQ(carry_out(plan, journal(), false, false, outcomes), 1u);
  const std::vector<OutcomeRecord> want{
      {.kind = OutcomeKind::Moving,
       .area = 1,
       .to_area = 2,
       .name = "GAME.ZIP",
       .path = "D:\\Area1\\Game.Zip",
       .target = "D:\\Area2\\Game.Zip"},
      {.kind = OutcomeKind::MoveFailed, .area = 1, .to_area = 2, .name = "GAME.ZIP"},
      {.kind = OutcomeKind::Killing, .area = 1, .name = "OLD.ZIP", .path = "D:\\Area1\\Old.Zip"},
      {.kind = OutcomeKind::Killed, .area = 1, .name = "OLD.ZIP"},
      {.kind = OutcomeKind::Saving, .path = "D:\\Area1\\Files.Bbs"},
  };
  EXPECT_EQ(outcomes.records, want) << console.out();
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
    carry_out(plan, journal(), false, false, words);
    EXPECT_NE(console.out().find(c.shown), std::string::npos) << console.out();
    EXPECT_EQ(console.out().find(c.not_shown), std::string::npos) << console.out();
    EXPECT_NE(tree.get("AREA1/FILES.BBS").find(c.line), std::string::npos) << tree.get("AREA1/FILES.BBS");
  }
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
                    worded(ApplyContext{JournalFile{here / "TARNELER.JNL", "D:\\Tarneler.Jnl"}, "the reply", "", false, false, {}}));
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
        carry_out(plan, journal(), false, false, words);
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
      carry_out(plan, journal(), false, false, words);
    }
    EXPECT_TRUE(hook.fired());
    EXPECT_EQ(tree.get("AREA2/FILES.BBS"), want.at(c.what));
    EXPECT_EQ(tree.get("AREA1/FILES.BBS"), dos("OK.ZIP       Described\nTOOL.ZIP   A tool\nOLD.ZIP    Old\n"));
  }
}

// A files.bbs planned anew with LF line ends that another program makes,
// empty, between prepare and put in place: the steps go again on it, and
// its lines still end as planned.
TEST_F(WorkPlan, ANewFilesBbsMadeMeanwhileKeepsItsPlannedLineEnds) {
  board();
  fs::remove(tree.host("AREA2/FILES.BBS"));
  Plan plan;
  {
    CapturedConsole console;
    plan = plan_work({move(1, 2, "GAME.ZIP", "Moved")}, tree.areas);
  }
  for (PlannedList& list : plan.lists)
    if (!list.existed) list.new_lf = true;
  HookDisk hook([&](const std::string& kind, const std::string& path) { return kind == "rename" && path == journal().host; },
                [&] { write_file(tree.host("AREA2/FILES.BBS"), ""); });
  {
    host::UseDisk use(hook);
    CapturedConsole console;
    carry_out(plan, journal(), false, false, words);
  }
  EXPECT_TRUE(hook.fired());
  const std::string text = tree.get("AREA2/FILES.BBS");
  EXPECT_NE(text.find("GAME.ZIP"), std::string::npos) << text;
  EXPECT_EQ(text.find('\r'), std::string::npos) << text;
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
    carry_out(plan, journal(), false, false, words);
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
    carry_out(plan, journal(), false, false, words);
  }
  EXPECT_TRUE(hook.fired());
  EXPECT_EQ(tree.get("AREA1/GAME.ZIP"), "an upload");
  EXPECT_EQ(tree.get("AREA2/GAME.ZIP"), "GAME.ZIP");
  EXPECT_EQ(tree.get("AREA2/FILES.BBS"), dos("OTHER.ZIP  other\nGAME.ZIP     [12]  Moved\n"));
}

}  // namespace
