// SPDX-License-Identifier: GPL-2.0-or-later
// A file's entry in files.bbs is its line and the continuation lines below
// it: kills, moves and new descriptions act on the whole entry.
#include <gtest/gtest.h>

#include "worded_context.h"
#include "area_tree_fixture.h"
#include "captured_console.h"
#include "tarneler/apply/files_bbs.h"
#include "tarneler/apply/unit_of_work.h"
#include "work_entries.h"

namespace {

// A board with a comment header, a three-line entry, a blank-led comment
// below a file's line, a section line and an entry continued by a tab.
const char* const kArea1 =
    "; Ham radio files\n"
    "ABOVE.ZIP  Above\n"
    "MULTI.ZIP  [5] First line\n"
    "             | second line\n"
    "             + third line\n"
    "BELOW.ZIP  Below\n"
    "   (uploads checked by the sysop)\n"
    "-------- Logbooks --------\n"
    "LAST.ZIP   Last\n"
    "\t| tab continued";

// One run over the same starting list, kArea1: after the work both areas' FILES.BBS must hold the
// two texts given here. Area 2 starts with the single line of OTHER.ZIP in every run.
struct Case {
  const char* label;
  // The characters that can begin a continuation line behind its blanks. When empty, a leading
  // blank or tab alone is enough.
  const char* marks;
  EntryList work;
  const char* area1;
  const char* area2;
};

// A move without a text carries the entry's lines over as they stand, so MULTI.ZIP keeps its two
// blanks before [5]. A new text builds the line anew: the name is filled to 12 columns and one
// blank follows, which puts four blanks behind MULTI.ZIP, and the counter [5] stays in front of
// the new words. The old continuation lines go with the old text.
TEST(EntryLines, EveryStepActsOnTheWholeEntry) {
  // The last line of kArea1 has no line end and stays so while it is left alone; moved to area 2
  // it gains one. In the case with two moves the target list holds BELOW.ZIP above MULTI.ZIP, the
  // reverse of their order in the work list.
  const Case cases[] = {
      {"kill", "", {kill(1, "MULTI.ZIP")},
       "; Ham radio files\nABOVE.ZIP  Above\nBELOW.ZIP  Below\n   (uploads checked by the sysop)\n"
       "-------- Logbooks --------\nLAST.ZIP   Last\n\t| tab continued",
       "OTHER.ZIP  other\n"},
      {"move without a text", "", {move(1, 2, "MULTI.ZIP")},
       "; Ham radio files\nABOVE.ZIP  Above\nBELOW.ZIP  Below\n   (uploads checked by the sysop)\n"
       "-------- Logbooks --------\nLAST.ZIP   Last\n\t| tab continued",
       "OTHER.ZIP  other\nMULTI.ZIP  [5] First line\n             | second line\n             + third line\n"},
      {"move with a text", "", {move(1, 2, "MULTI.ZIP", "Moved")},
       "; Ham radio files\nABOVE.ZIP  Above\nBELOW.ZIP  Below\n   (uploads checked by the sysop)\n"
       "-------- Logbooks --------\nLAST.ZIP   Last\n\t| tab continued",
       "OTHER.ZIP  other\nMULTI.ZIP    [5] Moved\n"},
      {"new description", "", {describe(1, "MULTI.ZIP", "Replaced")},
       "; Ham radio files\nABOVE.ZIP  Above\nMULTI.ZIP    [5] Replaced\nBELOW.ZIP  Below\n"
       "   (uploads checked by the sysop)\n-------- Logbooks --------\nLAST.ZIP   Last\n\t| tab continued",
       "OTHER.ZIP  other\n"},
      {"one-line entry moved without a text", "", {move(1, 2, "ABOVE.ZIP")},
       "; Ham radio files\nMULTI.ZIP  [5] First line\n             | second line\n             + third line\n"
       "BELOW.ZIP  Below\n   (uploads checked by the sysop)\n-------- Logbooks --------\nLAST.ZIP   Last\n"
       "\t| tab continued",
       "OTHER.ZIP  other\nABOVE.ZIP  Above\n"},
      {"last entry, continued by a tab, at the end without line end", "", {move(1, 2, "LAST.ZIP")},
       "; Ham radio files\nABOVE.ZIP  Above\nMULTI.ZIP  [5] First line\n             | second line\n"
       "             + third line\nBELOW.ZIP  Below\n   (uploads checked by the sysop)\n"
       "-------- Logbooks --------\n",
       "OTHER.ZIP  other\nLAST.ZIP   Last\n\t| tab continued\n"},
      // Without marks every blank-led line below a file's line continues it.
      {"kill above a blank-led comment", "", {kill(1, "BELOW.ZIP")},
       "; Ham radio files\nABOVE.ZIP  Above\nMULTI.ZIP  [5] First line\n             | second line\n"
       "             + third line\n-------- Logbooks --------\nLAST.ZIP   Last\n\t| tab continued",
       "OTHER.ZIP  other\n"},
      // With marks the comment is the board's, and stays.
      {"kill above a blank-led comment, with marks", "|+", {kill(1, "BELOW.ZIP")},
       "; Ham radio files\nABOVE.ZIP  Above\nMULTI.ZIP  [5] First line\n             | second line\n"
       "             + third line\n   (uploads checked by the sysop)\n-------- Logbooks --------\n"
       "LAST.ZIP   Last\n\t| tab continued",
       "OTHER.ZIP  other\n"},
      {"new description above a blank-led comment, with marks", "|+", {describe(1, "BELOW.ZIP", "Adopted")},
       "; Ham radio files\nABOVE.ZIP  Above\nMULTI.ZIP  [5] First line\n             | second line\n"
       "             + third line\nBELOW.ZIP    Adopted\n   (uploads checked by the sysop)\n"
       "-------- Logbooks --------\nLAST.ZIP   Last\n\t| tab continued",
       "OTHER.ZIP  other\n"},
      {"move with marks", "|+", {move(1, 2, "MULTI.ZIP"), move(1, 2, "BELOW.ZIP")},
       "; Ham radio files\nABOVE.ZIP  Above\n   (uploads checked by the sysop)\n-------- Logbooks --------\n"
       "LAST.ZIP   Last\n\t| tab continued",
       "OTHER.ZIP  other\nBELOW.ZIP  Below\nMULTI.ZIP  [5] First line\n             | second line\n"
       "             + third line\n"},
      // Only '|' marks: the '+' line is no longer part of the entry.
      {"kill with one mark", "|", {kill(1, "MULTI.ZIP")},
       "; Ham radio files\nABOVE.ZIP  Above\n             + third line\nBELOW.ZIP  Below\n"
       "   (uploads checked by the sysop)\n-------- Logbooks --------\nLAST.ZIP   Last\n\t| tab continued",
       "OTHER.ZIP  other\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // A new tree for each case, since kills and moves change the lists and files the next one
    // would start from.
    AreaTree tree;
    tree.area(1, "D:\\AREA1", "AREA1");
    tree.area(2, "D:\\AREA2", "AREA2");
    tree.put("AREA1/FILES.BBS", dos(kArea1));
    tree.put("AREA2/FILES.BBS", dos("OTHER.ZIP  other\n"));
    // Each file the list names exists in area 1, with its own name as content, so the work has
    // files to move or kill.
    for (const char* f : {"ABOVE.ZIP", "MULTI.ZIP", "BELOW.ZIP", "LAST.ZIP"}) tree.put(std::string("AREA1/") + f, f);
    CapturedConsole console;
    process_files_bbs(c.work, tree.areas,
                      worded(ApplyContext{{tree.host("TARNELER.JNL"), "D:\\Tarneler.Jnl"}, "the reply", "", false, false,
                                   ContinuationRule{c.marks}}));
    EXPECT_EQ(tree.get("AREA1/FILES.BBS"), dos(c.area1)) << console.out();
    EXPECT_EQ(tree.get("AREA2/FILES.BBS"), dos(c.area2)) << console.out();
  }
}

// A new description equal to the old first line still takes the further
// lines away, and the console says so, with their number.
TEST(EntryLines, DroppedFurtherLinesAreAChange) {
  AreaTree tree;
  tree.area(1, "D:\\AREA1", "AREA1");
  tree.put("AREA1/FILES.BBS", dos(kArea1));
  CapturedConsole console;
  // The line itself comes out the same, since the counter [5] is kept in front of the given text:
  // only the two lines below it make the difference. No marks are set, so both belong to the entry
  // by their leading blanks.
  process_files_bbs({describe(1, "MULTI.ZIP", "First line")}, tree.areas,
                    worded(ApplyContext{{tree.host("TARNELER.JNL"), "D:\\Tarneler.Jnl"}, "the reply", "", false, false, {}}));
  // The line feeds at both ends of the searched text make it match a whole console line, not a
  // part of a longer one.
  EXPECT_NE(console.out().find("\nArea 1 MULTI.ZIP: [5] First line (+2 lines) -> [5] First line\n"), std::string::npos)
      << console.out();
  EXPECT_EQ(tree.get("AREA1/FILES.BBS").find("second line"), std::string::npos);
}

TEST(EntryLines, TheFormAndTheTextOfAnotherBoardsLine) {
  // The blanks, the mark, one blank and the text: the layout that continued_text() takes apart
  // again further down.
  EXPECT_EQ(continuation_line(ContinuationForm{31, '|'}, "by date"), std::string(31, ' ') + "| by date\n");
  EXPECT_EQ(continuation_line(ContinuationForm{1, '+'}, "x  y"), " + x  y\n");
  // With no text the line ends right at the mark, without a trailing blank.
  EXPECT_EQ(continuation_line(ContinuationForm{4, ':'}, ""), "    :\n");
  // Without a mark: the blanks and the text, its own leading blanks kept.
  EXPECT_EQ(continuation_line(ContinuationForm{33, '\0'}, "by date"), std::string(33, ' ') + "by date\n");
  // The form's two blanks and the text's own two add up to four.
  EXPECT_EQ(continuation_line(ContinuationForm{2, '\0'}, "  \xB3 art"), "    \xB3 art\n");
  // Reading drops the line feed, the blanks in front, at most one mark with the blanks behind it,
  // and the blanks at the end. Of two bars in a row the first goes as the mark and the second
  // stays as text.
  const struct {
    const char* line;
    const char* marks;
    const char* text;
  } cases[] = {
      {"                               | by date, size  \n", "|+", "by date, size"},
      {"\t+\tindented  words", "|+", "indented  words"},
      {"             +\n", "|+", ""},
      {"   |", "+|", ""},
      {"   (a comment)\n", "|+", "(a comment)"},
      {"   - an item\n", "|+", "- an item"},  // a dash is no mark here
      {"   || one mark taken", "|", "| one mark taken"},
      {"   \n", "|", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(continued_text(c.line, c.marks), c.text) << c.line;
}

TEST(EntryLines, ContinuationRule) {
  // The first rule has no marks; the second wants a bar or a plus as the first character behind
  // the blanks.
  const ContinuationRule any{}, marked{"|+"};
  for (const char* line : {" | more\n", "\tmore\n", "   + more", "       \n"}) EXPECT_TRUE(any.continues(line)) << line;
  for (const char* line : {"", "\n", "FOO.ZIP x\n", "|more\n", "; comment\n"}) EXPECT_FALSE(any.continues(line)) << line;
  for (const char* line : {" | more\n", "\t+more\n", " \t |"}) EXPECT_TRUE(marked.continues(line)) << line;
  // With marks set, a line of blanks alone no longer continues the entry. A bar in the first
  // column does not count either, because a blank or tab must stand there.
  for (const char* line : {"   more\n", "       \n", "|more\n", " -more\n"}) EXPECT_FALSE(marked.continues(line)) << line;
}

}  // namespace
