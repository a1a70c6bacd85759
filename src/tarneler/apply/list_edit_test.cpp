// The edits of a files.bbs: entries found by name, changed, removed, added
// and arriving, and the new text rendered over the old one's lines.
#include "tarneler/apply/list_edit.h"

#include <gtest/gtest.h>

#include "held_list.h"
#include "test_support.h"

namespace {

using Lines = std::vector<std::string>;

TEST(ListEdit, DuplicatesChangeAllRemoveFirst) {
  HeldList held({"DUP.ZIP    one\n", "OTHER.ZIP  x\n", "dup.zip    two\n"});
  ListEdit& edit = held.edit;
  edit.delete_orphan("DUP.ZIP");
  ASSERT_NE(edit.find("DUP.ZIP"), nullptr);
  EXPECT_EQ(*edit.find("DUP.ZIP"), "dup.zip    two\n");
  edit.add_entry("DUP.ZIP", "three", {});
  edit.change_line("Dup.Zip", "new");
  EXPECT_EQ(held.new_lines(), (Lines{"OTHER.ZIP  x\n", "Dup.Zip      new\n", "Dup.Zip      new\n"}));
  EXPECT_FALSE(edit.change_line("NONE.ZIP", "nothing added"));
  EXPECT_EQ(held.new_lines().size(), 3u);
}

// A new description of several lines replaces the entry of every line of its name.
TEST(ListEdit, ANewEntryOfSeveralLinesReplacesEachOldOne) {
  HeldList held({"A.ZIP  [3] old\n", "   | old second\n", "B.ZIP  b\n", "a.zip  again\n", "   | again\n",
                 "   | and again"});
  ListEdit& edit = held.edit;
  auto old = edit.change_line("A.ZIP", "New", false, {"   + two\n", "   +\n", "   + four\n"});
  ASSERT_TRUE(old);
  EXPECT_EQ(*old, (ListEdit::Entry{"A.ZIP  [3] old\n", "   | old second\n"}));
  EXPECT_EQ(held.text(), "A.ZIP        [3] New\n   + two\n   +\n   + four\nB.ZIP  b\n"
                         "A.ZIP        New\n   + two\n   +\n   + four\n");
  // The names are still found where they stand now.
  ASSERT_TRUE(edit.find("B.ZIP"));
  EXPECT_EQ(*edit.find("B.ZIP"), "B.ZIP  b\n");
  auto gone = edit.delete_orphan("A.ZIP");
  ASSERT_TRUE(gone);
  EXPECT_EQ(gone->size(), 4u);
  EXPECT_EQ(held.new_lines().front(), "B.ZIP  b\n");
}

// A name that would match blank-led lines (the empty one does) never takes
// an entry's further lines for a file's line: they stay with their entry.
TEST(ListEdit, FurtherLinesAreNeverAFilesLine) {
  const Lines lines = {"A.ZIP      x\n", " first further line\n", " second further line\n", "B.ZIP      y\n"};
  HeldList held(lines);
  EXPECT_FALSE(held.edit.change_line("", "new"));
  EXPECT_FALSE(held.edit.delete_orphan(""));
  EXPECT_TRUE(held.edit.unchanged());
  EXPECT_EQ(held.new_lines(), lines);
}

// Arrivals stand where a line of their name stood, else at the end behind
// the new lines, the one that came last first; the text's last line gets its
// line feed when something comes behind it.
TEST(ListEdit, WhereNewAndArrivingEntriesStand) {
  HeldList held({"GONE.ZIP   [4] a line without its file\n", "KEEP.ZIP   kept\n", "LAST.ZIP   no line end"});
  ListEdit& edit = held.edit;
  edit.add_entry("NEW.ZIP", "added", {" | more\n"});
  edit.put_arrival("FIRST.ZIP", {"FIRST.ZIP  came first\n"});
  edit.put_arrival("GONE.ZIP", {"GONE.ZIP   came back\n", " | with more"});
  edit.put_arrival("SECOND.ZIP", {"SECOND.ZIP came second"});
  EXPECT_EQ(held.text(),
            "GONE.ZIP   came back\n | with more\nKEEP.ZIP   kept\nLAST.ZIP   no line end\n"
            "NEW.ZIP      added\n | more\nSECOND.ZIP came second\nFIRST.ZIP  came first\n");
  // Nothing put at the end: the last line stays as it was.
  HeldList plain({"A.ZIP  a\n", "LAST.ZIP   no line end"});
  plain.edit.change_line("A.ZIP", "new");
  EXPECT_EQ(plain.text(), "A.ZIP        new\nLAST.ZIP   no line end");
}

// A line written for a long name holds it cut to its columns: later steps
// find it under the cut name, not under the long one.
TEST(ListEdit, ALongNamesLineIsFoundUnderItsCutName) {
  HeldList held({"A-VERY-LONG-NAME.TAR.GZ old\n", "OTHER.ZIP  x\n"});
  ASSERT_TRUE(held.edit.change_line("A-VERY-LONG-NAME.TAR.GZ", "new"));
  EXPECT_FALSE(held.edit.find("A-VERY-LONG-NAME.TAR.GZ"));
  ASSERT_TRUE(held.edit.find("A-VERY-LONG-"));
  EXPECT_EQ(*held.edit.find("a-very-long-"), "A-VERY-LONG- new\n");
}

// Only the entries of the wanted names are held; every other line passes
// through as it was read, and a text that changed since its survey is not
// rendered over.
TEST(ListEdit, SurveyKeepsOnlyTheWantedEntries) {
  const Lines lines = {"; header\n", "A.ZIP  a\n", " | a more\n", "B.ZIP  b\n", " | b more\n", "C.ZIP  c\n"};
  WantedNames wanted;
  wanted.add("b.zip");
  ListEdit edit;
  HeldLines in(lines);
  edit.survey(in, wanted);
  EXPECT_EQ(edit.line_count(), 6u);
  EXPECT_TRUE(edit.find("B.ZIP"));
  EXPECT_FALSE(edit.find("A.ZIP"));  // not asked for: not held
  ASSERT_TRUE(edit.delete_orphan("B.ZIP"));
  std::string out;
  HeldLines again(lines);
  ASSERT_TRUE(edit.render(again, [&](std::string_view line) { out += line; }));
  EXPECT_EQ(out, "; header\nA.ZIP  a\n | a more\nC.ZIP  c\n");

  for (const Lines& changed : {Lines{"; header\n", "A.ZIP  a\n", " | a more\n", "B.ZIP  b\n", " | b more\n"},
                               Lines{"; header\n", "A.ZIP  A\n", " | a more\n", "B.ZIP  b\n", " | b more\n", "C.ZIP  c\n"},
                               Lines{"NEW.ZIP  upload\n", "; header\n", "A.ZIP  a\n", " | a more\n", "B.ZIP  b\n",
                                     " | b more\n", "C.ZIP  c\n"}}) {
    HeldLines other(changed);
    EXPECT_FALSE(edit.render(other, [](std::string_view) {})) << changed.size();
  }
}

// The same checksum as the journal keeps, whatever the pieces the text is
// read in; the lines of a file as the disk holds them, in any line ends.
TEST(ListEdit, FileLinesReadAsTheBoardWritesThem) {
  TempDir dir;
  const std::string path = dir / "FILES.BBS";
  write_file(path, "A.ZIP  a\r\nB.ZIP  b\nC.ZIP  c\rD.ZIP  d\r\n\x1aignored");
  FileLines in;
  ASSERT_TRUE(in.open(path));
  ListEdit edit;
  edit.survey(in, WantedNames::every());
  EXPECT_FALSE(in.failed());
  EXPECT_EQ(edit.line_count(), 4u);
  LinesChecksum sum;
  sum.add("A.ZIP  a\nB.ZIP  b\n");
  sum.add("C.ZIP  c\nD.ZIP  d\n");
  EXPECT_EQ(edit.checksum(), sum.h);
  FileLines missing;
  EXPECT_FALSE(missing.open(dir / "NONE.BBS"));
  EXPECT_NE(missing.error(), 0);
}

}  // namespace
