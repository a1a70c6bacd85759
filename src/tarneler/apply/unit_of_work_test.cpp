// SPDX-License-Identifier: GPL-2.0-or-later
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

#include "captured_console.h"
#include "common/msg_header.h"
#include "test_support.h"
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

// A reply with answers that cannot all be carried out now stays unread, and
// the unit says why, once: a later run, with the board mended, applies it again.
TEST_F(WorkPlan, AReplyWithAnswersForAnAreaThatCannotBeWrittenStaysUnread) {
  const struct {
    const char* label;
    EntryList work;
    bool link_out;  // area 2's files.bbs a link out of its directory
    OutcomeReason reason;
  } cases[] = {
      {"an area without a directory", {describe(1, "OK.ZIP", "done"), describe(9, "X.ZIP", "x")}, false,
       OutcomeReason::AreaWithoutDirectory},
      {"an area passed over", {describe(1, "OK.ZIP", "done"), describe(2, "OTHER.ZIP", "y")}, true,
       OutcomeReason::AreaPassedOver},
      {"a name too long for the area's 8.3 names",
       {describe(1, "OK.ZIP", "done"), describe(2, "LONGER_THAN_8.3", "z")}, false, OutcomeReason::NameRefused},
      {"two files.bbs in one directory", {describe(1, "OK.ZIP", "done"), describe(2, "OTHER.ZIP", "y")}, false,
       OutcomeReason::AreaPassedOver},
      {"every area written", {describe(1, "OK.ZIP", "done"), describe(2, "OTHER.ZIP", "y")}, false,
       OutcomeReason::None},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    board();
    if (c.link_out) {
      make_dirs(tree.host("ELSEWHERE"));
      write_file(tree.host("ELSEWHERE/files.bbs"), tree.get("AREA2/FILES.BBS"));
      fs::remove(tree.host("AREA2/FILES.BBS"));
      fs::create_symlink("../ELSEWHERE/files.bbs", tree.host("AREA2/FILES.BBS"));
    }
    const bool two_lists = c.label == std::string("two files.bbs in one directory");
    if (two_lists) write_file(tree.host("AREA2/files.bbs"), "OTHER.ZIP  also\r\n");
    const std::string reply = tree.host("7.MSG");
    write_file(reply, std::string(200, '\0'));  // a header and an empty text
    RecordedOutcomes outcomes;
    ApplyContext with_reply = how();
    with_reply.reply = reply;
    with_reply.outcomes = &outcomes;
    bool passed_over = false;
    with_reply.passed_over = &passed_over;
    CapturedConsole console;
    process_files_bbs(c.work, tree.areas, with_reply);
    const std::vector<OutcomeRecord> unread = outcomes.of(OutcomeKind::ReplyLeftUnread);
    if (c.reason == OutcomeReason::None) {
      EXPECT_TRUE(unread.empty()) << console.out();
    } else {
      const std::vector<OutcomeRecord> want{
          {.kind = OutcomeKind::ReplyLeftUnread, .reason = c.reason, .what = "the reply"}};
      EXPECT_EQ(unread, want) << console.out();
    }
    EXPECT_EQ(passed_over, c.link_out || two_lists);
    EXPECT_NE(tree.get("AREA1/FILES.BBS").find(" done\r\n"), std::string::npos);
    fs::remove_all(tree.host("ELSEWHERE"));
    fs::remove(tree.host("AREA2/files.bbs"));
  }
}

}  // namespace

namespace {

// A file that cannot be moved for a cause the sysop can mend (here a disk
// that takes no more, as the copy to another file system finds it) keeps its
// line, and the reply stays unread with the rest applied; once the disk has
// room, the next run moves it and marks the reply. A move the board went past
// (another file at the target, both kept) does not keep it.
TEST_F(WorkPlan, AFileThatCouldNotBeMovedKeepsTheReplyUnread) {
  tree.put("AREA1/GAME.ZIP", std::string(200000, 'g'));
  const std::string reply = tree.host("7.MSG");
  write_file(reply, std::string(200, '\0'));  // a header and an empty text
  const EntryList work{describe(1, "OK.ZIP", "done"), move(1, 2, "GAME.ZIP")};
  auto apply_to_reply = [&](RecordedOutcomes& outcomes) {
    HookDisk hook([](const std::string&, const std::string&) { return false; }, [] {});
    hook.other_file_system(tree.host("AREA2"));
    host::UseDisk use(hook);
    ApplyContext with_reply = how();
    with_reply.reply = reply;
    with_reply.outcomes = &outcomes;
    return process_files_bbs(work, tree.areas, with_reply);
  };
  const ChildResult full = in_child_with_file_limit(
      [&] {
        CapturedConsole console;
        RecordedOutcomes outcomes;
        const UnitResult result = apply_to_reply(outcomes);
        const std::vector<OutcomeRecord> unread = outcomes.of(OutcomeKind::ReplyLeftUnread);
        const bool said = unread.size() == 1 && unread[0].reason == OutcomeReason::FileLeft;
        const std::vector<OutcomeRecord> failed = outcomes.of(OutcomeKind::MoveFailed);
        const bool failed_game = failed.size() == 1 && failed[0].name == "GAME.ZIP" && failed[0].to_area == 2;
        return ChildResult{console.out(), result.stop ? 3 : !failed_game ? 5 : said ? 0 : 4};
      },
      100000);
  EXPECT_EQ(full.code, 0) << full.text;
  EXPECT_EQ(read_file(reply)[msg_header::Attribute] & msg_header::kReceived, 0);
  EXPECT_EQ(tree.get("AREA1/GAME.ZIP"), std::string(200000, 'g'));
  EXPECT_NE(tree.get("AREA1/FILES.BBS").find("GAME.ZIP   [12]  A game\r\n"), std::string::npos);
  EXPECT_NE(tree.get("AREA1/FILES.BBS").find(" done\r\n"), std::string::npos);

  // The disk has room again.
  CapturedConsole console;
  RecordedOutcomes outcomes;
  EXPECT_FALSE(apply_to_reply(outcomes).stop);
  EXPECT_TRUE(outcomes.of(OutcomeKind::ReplyLeftUnread).empty()) << console.out();
  EXPECT_NE(read_file(reply)[msg_header::Attribute] & msg_header::kReceived, 0) << console.out();
  EXPECT_EQ(tree.get("AREA2/GAME.ZIP"), std::string(200000, 'g'));
  EXPECT_FALSE(tree.has("AREA1/GAME.ZIP"));
  EXPECT_NE(tree.get("AREA1/FILES.BBS").find(" done\r\n"), std::string::npos);
}

// The same, killed as its journal goes: the run that finishes the journal
// keeps the reply unread too (under -K it is not deleted), and the move
// waits for the run after the mend.
TEST_F(WorkPlan, AFileThatCouldNotBeMovedKeepsTheReplyUnreadThroughAKill) {
  for (bool kill_reply : {false, true}) {
    SCOPED_TRACE(kill_reply);
    tree.put("AREA1/GAME.ZIP", std::string(200000, 'g'));
    const std::string reply = tree.host("7.MSG");
    write_file(reply, std::string(200, '\0'));
    const std::string jnl = journal().host;
    const ChildResult cut = in_child_with_file_limit(
        [&] {
          HookDisk hook([&](const std::string& kind, const std::string& path) { return kind == "unlink" && path == jnl; },
                        [] { _exit(0); });
          hook.other_file_system(tree.host("AREA2"));
          host::UseDisk use(hook);
          CapturedConsole console;
          ApplyContext with_reply = how();
          with_reply.reply = reply;
          with_reply.kill_reply = kill_reply;
          process_files_bbs(EntryList{describe(1, "OK.ZIP", "done"), move(1, 2, "GAME.ZIP")}, tree.areas, with_reply);
          return ChildResult{console.out(), 6};  // the journal was never removed
        },
        100000);
    ASSERT_EQ(cut.code, 0) << cut.text;
    ASSERT_TRUE(file_exists(jnl));
    CapturedConsole console;
    RecordedOutcomes outcomes;
    EXPECT_FALSE(finish_interrupted_work(journal(), false, {}, outcomes).stop);
    ASSERT_TRUE(file_exists(reply)) << console.out();
    EXPECT_EQ(read_file(reply)[msg_header::Attribute] & msg_header::kReceived, 0) << console.out();
    EXPECT_EQ(tree.get("AREA1/GAME.ZIP"), std::string(200000, 'g'));
    EXPECT_FALSE(file_exists(jnl));
  }
}

}  // namespace
