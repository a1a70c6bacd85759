// SPDX-License-Identifier: GPL-2.0-or-later
// A unit of tarneler's work over a board of many areas side by side reads
// each directory it looks into once: the areas' parent is not read again for
// each area. What the unit itself changes on the disk is still seen by its
// later steps and by the next unit.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "area_tree_fixture.h"
#include "board_fixture.h"
#include "captured_console.h"
#include "common/console.h"
#include "common/fatal.h"
#include "common/msg_header.h"
#include "host/dir_reads.h"
#include "tarneler/apply/journal_codec.h"
#include "tarneler/apply/planner.h"
#include "tarneler/apply/recovery.h"
#include "tarneler/outcome_console.h"
#include "tarneler/run.h"
#include "test_support.h"
#include "work_entries.h"

namespace {

bool holds(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A stored reply to Tarnel: its header, the text with CR line ends, its zero byte.
std::string reply_message(const std::vector<std::string>& lines) {
  msg_header h;
  h.set_text(msg_header::fromUserName, 36, "Sysop");
  h.set_text(msg_header::toUserName, 36, "Tarnel");
  h.set_text(msg_header::subject, 72, "SECRET");
  for (std::size_t field : {msg_header::destNet, msg_header::origNet}) h.set_word(field, 241);
  for (std::size_t field : {msg_header::destNode, msg_header::origNode}) h.set_word(field, 123);
  h.set_word(msg_header::Attribute, msg_header::kPrivate);
  std::string body = "Hello Tarnel,\r\r";
  for (const std::string& line : lines) body += line + "\r";
  return std::string(h.raw()) + body + std::string(1, '\0');
}

// A report's box and file lines quoted in a reply, each line apart.
void quote(std::vector<std::string>& out, const std::string& text) {
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    out.push_back(" > " + text.substr(at, end - at));
    at = end + 1;
  }
}

// The names in a directory, spelled as on disk.
std::vector<std::string> names_in(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A board of many areas side by side under D:\FILES, the directories spelled
// on disk otherwise than the areas name them: each area's files.bbs has a
// placeholder line for WAIT.ZIP (wait.zip on disk), and NEWn.ZIP has no line.
class ManyAreas : public ::testing::Test {
 protected:
  static constexpr int kAreas = 60;

  ManyAreas() {
    for (int n = 1; n <= kAreas; ++n) {
      tree.area(n, "D:\\FILES\\" + dos_area(n));
      tree.put("files/" + disk_area(n) + "/files.bbs", dos("WAIT.ZIP     No description\n"));
      tree.put("files/" + disk_area(n) + "/wait.zip", "wait");
      tree.put("files/" + disk_area(n) + "/" + new_name(n), "new");
    }
    make_dirs(tree.host("NETMAIL"));
    run.sys.files_ra = tree.areas;
    run.sys.NETMAILpath = "D:\\NETMAIL\\";
    run.sys.ADR = Address{2, 241, 123, 0};
    run.cfg.password = "SECRET";
    run.cfg.ADOPT = {"No description"};
    run.journal = JournalFile{tree.host("TARNELER.JNL"), "D:\\Tarneler.Jnl"};
  }

  static std::string dos_area(int n) { return "AREA" + two_digits(n); }
  static std::string disk_area(int n) { return "Area" + two_digits(n); }
  static std::string new_name(int n) { return "NEW" + std::to_string(n) + ".ZIP"; }
  static std::string two_digits(int n) {
    char s[8];
    std::snprintf(s, sizeof s, "%02d", n);
    return s;
  }

  // Runs a mode, catching what ends the run; gives the exit code.
  template <class Mode>
  int run_mode(Mode mode) {
    CapturedConsole console;
    int code = -1;
    try {
      code = mode(run);
    } catch (const Fatal& f) {
      out = f.text;
      return 2;
    }
    out = console.out();
    return code;
  }

  int reads_of(const host::CountDirectoryReads& counted, const std::string& relative) const {
    auto at = counted.reads().find(tree.host(relative));
    return at == counted.reads().end() ? 0 : at->second;
  }

  AreaTree tree;
  TarnelerRun run;
  std::string out;
};

// A reply that answers every area, moves a file into a neighbour and kills
// one, is one unit: the areas' parent is read once, each area's directory once.
TEST_F(ManyAreas, AReplyOverEveryAreaReadsTheirParentOnce) {
  std::vector<std::string> lines;
  for (int n = 1; n <= kAreas; ++n) {
    quote(lines, box(n, "Area " + std::to_string(n)));
    quote(lines, file_line("WAIT.ZIP", "No description"));
    lines.push_back("Waiting no more " + std::to_string(n));
    quote(lines, file_line(new_name(n), "No description"));
    if (n == 1) lines.push_back("$MOVE 2,Moved from area 1");
    else if (n == 3) lines.push_back("$KILL");
    else lines.push_back("New file " + std::to_string(n));
  }
  write_file(tree.host("NETMAIL/1.MSG"), reply_message(lines));

  host::CountDirectoryReads counted;
  ASSERT_EQ(run_mode(run_message_mode), 0) << out;
  EXPECT_EQ(reads_of(counted, "files"), 1);
  for (int n = 1; n <= kAreas; ++n) EXPECT_LE(reads_of(counted, "files/" + disk_area(n)), 1) << n;

  EXPECT_EQ(tree.get("files/Area01/files.bbs"), dos("WAIT.ZIP     Waiting no more 1\n"));
  EXPECT_EQ(tree.get("files/Area02/files.bbs"),
            dos("WAIT.ZIP     Waiting no more 2\nNEW2.ZIP     New file 2\nNEW1.ZIP     Moved from area 1\n"));
  EXPECT_EQ(tree.get("files/Area03/files.bbs"), dos("WAIT.ZIP     Waiting no more 3\n"));
  EXPECT_EQ(names_in(tree.host("files/Area02")), (std::vector<std::string>{"NEW1.ZIP", "NEW2.ZIP", "files.bbs", "wait.zip"}));
  EXPECT_EQ(names_in(tree.host("files/Area03")), (std::vector<std::string>{"files.bbs", "wait.zip"}));
  EXPECT_EQ(tree.get("files/Area60/files.bbs"), dos("WAIT.ZIP     Waiting no more 60\nNEW60.ZIP    New file 60\n"));
}

// A run that finishes a journal of a kill and a move, stopped before either
// was done, and then applies a reply to every area: the reply finds the
// files as the journal left them, and reads the areas' parent once.
TEST_F(ManyAreas, AReplyAfterAJournalOfAKillFindsTheFileGone) {
  Plan plan;
  {
    CapturedConsole console;
    plan = plan_work(EntryList{kill(5, "new5.zip"), move(6, 7, "NEW6.ZIP", "Moved in")}, tree.areas);
  }
  plan.what = "D:\\NETMAIL\\1.MSG";
  write_file(run.journal.host, journal_text(plan));
  std::vector<std::string> lines;
  for (int n = 1; n <= kAreas; ++n) {
    quote(lines, box(n, "Area " + std::to_string(n)));
    quote(lines, file_line("WAIT.ZIP", "No description"));
    lines.push_back("Waiting no more " + std::to_string(n));
    quote(lines, file_line(new_name(n), "No description"));
    lines.push_back("New file " + std::to_string(n));
  }
  write_file(tree.host("NETMAIL/2.MSG"), reply_message(lines));

  host::CountDirectoryReads counted;
  {
    CapturedConsole console;
    ConsoleOutcomes outcomes;
    const UnitResult finished = finish_interrupted_work(run.journal, false, {}, outcomes);
    ASSERT_FALSE(finished.stop) << console.out();
  }
  ASSERT_EQ(run_mode(run_message_mode), 0) << out;
  EXPECT_EQ(reads_of(counted, "files"), 1);
  EXPECT_FALSE(tree.has("TARNELER.JNL"));
  EXPECT_EQ(names_in(tree.host("files/Area05")), (std::vector<std::string>{"files.bbs", "wait.zip"}));
  EXPECT_EQ(tree.get("files/Area05/files.bbs"), dos("WAIT.ZIP     Waiting no more 5\n")) << out;
  EXPECT_EQ(tree.get("files/Area06/files.bbs"), dos("WAIT.ZIP     Waiting no more 6\n")) << out;
  EXPECT_EQ(tree.get("files/Area07/files.bbs"),
            dos("WAIT.ZIP     Waiting no more 7\nNEW6.ZIP     Moved in\nNEW7.ZIP     New file 7\n"))
      << out;
  EXPECT_EQ(names_in(tree.host("files/Area07")),
            (std::vector<std::string>{"NEW6.ZIP", "NEW7.ZIP", "files.bbs", "wait.zip"}));
}

// -F over a report of every area is one unit as well.
TEST_F(ManyAreas, AForeignListOverEveryAreaReadsTheirParentOnce) {
  std::string report = "\n", list;
  for (int n = 1; n <= kAreas; ++n) {
    report += box(n, "Area " + std::to_string(n)) + "\n" + file_line("WAIT.ZIP", "No description") +
              file_line(new_name(n), "No description") + "\n";
    list += file_line(new_name(n), "Listed new file " + std::to_string(n));
  }
  tree.put("UNDESC.TXT", dos(report));
  tree.put("OTHER.LST", dos(list));
  run.cfg.OUTfile = "D:\\UNDESC.TXT";
  run.cfg.INLIST = {"D:\\OTHER.LST"};
  run.opts.fromlist = true;

  host::CountDirectoryReads counted;
  ASSERT_EQ(run_mode(run_foreign_list_mode), 1) << out;
  EXPECT_EQ(reads_of(counted, "files"), 1);
  for (int n = 1; n <= kAreas; ++n) EXPECT_LE(reads_of(counted, "files/" + disk_area(n)), 1) << n;
  for (int n : {1, 37, kAreas}) {
    char wanted[128];
    std::snprintf(wanted, sizeof wanted, "WAIT.ZIP     No description\r\n%-12s Listed new file %d\r\n",
                  new_name(n).c_str(), n);
    EXPECT_EQ(tree.get("files/" + disk_area(n) + "/files.bbs"), wanted) << n;
  }
}

// Areas inside another: the outer area's directory is the one the inner's is
// found in, and the unit changes it (a file moved in, a new files.bbs). Each
// unit reads it once, and the next unit finds what the last one did there.
TEST(NestedAreas, AMoveIntoTheOuterAreaIsFoundByTheNextReply) {
  AreaTree tree;
  tree.area(1, "D:\\BOARD");
  tree.area(2, "D:\\BOARD\\INNER\\");
  tree.put("Board/readme.txt", "no upper-case name here but the inner area");
  tree.put("Board/Inner/FILES.BBS", dos("TOOL.ZIP     No description\nGAME.ZIP     No description\n"));
  tree.put("Board/Inner/Tool.Zip", "tool");
  tree.put("Board/Inner/game.zip", "game");
  make_dirs(tree.host("NETMAIL"));
  TarnelerRun run;
  run.sys.files_ra = tree.areas;
  run.sys.NETMAILpath = "D:\\NETMAIL\\";
  run.sys.ADR = Address{2, 241, 123, 0};
  run.cfg.password = "SECRET";
  run.journal = JournalFile{tree.host("TARNELER.JNL"), "D:\\Tarneler.Jnl"};

  // The first moves two files out of the inner area, spelled otherwise than on disk.
  std::vector<std::string> first;
  quote(first, box(2, "Inner"));
  quote(first, file_line("TOOL.ZIP", "No description"));
  first.push_back("$MOVE 1,The tool");
  quote(first, file_line("GAME.ZIP", "No description"));
  first.push_back("$MOVE 1");
  write_file(tree.host("NETMAIL/1.MSG"), reply_message(first));
  // The second describes one of them where it went, and kills the other there.
  std::vector<std::string> second;
  quote(second, box(1, "Board"));
  quote(second, file_line("TOOL.ZIP", "The tool"));
  second.push_back("A better tool");
  quote(second, file_line("Game.Zip", "No description"));
  second.push_back("$KILL");
  write_file(tree.host("NETMAIL/2.MSG"), reply_message(second));

  host::CountDirectoryReads counted;
  std::string out;
  int code = -1;
  {
    CapturedConsole console;
    try {
      code = run_message_mode(run);
    } catch (const Fatal& f) {
      say(f.text);
    }
    out = console.out();
  }
  ASSERT_EQ(code, 0) << out;
  // Once for each reply.
  EXPECT_EQ(counted.reads().at(tree.host("Board")), 2) << out;
  // One files.bbs made, spelled as the names of the directory are; the moved
  // file kept its spelling and no second one of another case was made.
  EXPECT_EQ(names_in(tree.host("Board")), (std::vector<std::string>{"FILES.BBS", "Inner", "Tool.Zip", "readme.txt"}))
      << out;
  EXPECT_EQ(tree.get("Board/FILES.BBS"), dos("TOOL.ZIP     A better tool\n")) << out;
  EXPECT_EQ(tree.get("Board/Inner/FILES.BBS"), "");
  EXPECT_FALSE(holds(out, "not in area")) << out;
}

}  // namespace
