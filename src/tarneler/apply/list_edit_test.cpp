// SPDX-License-Identifier: GPL-2.0-or-later
// The edits of a files.bbs: entries found by name, changed, removed, added
// and arriving, and the new text rendered over the old one's lines.
#include "tarneler/apply/list_edit.h"

#include <gtest/gtest.h>

#include <set>

#include "common/console.h"
#include "held_list.h"
#include "plain_list.h"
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

// A line written for a long name holds it whole: later steps find it under
// that name, not under the beginning of it. A quoted name is found by what
// stands between its quotes.
TEST(ListEdit, ALongOrQuotedNamesLineIsFoundUnderItsWholeName) {
  HeldList held({"A-VERY-LONG-NAME.TAR.GZ old\n", "\"my file.zip\" old\n", "OTHER.ZIP  x\n"});
  ASSERT_TRUE(held.edit.change_line("A-VERY-LONG-NAME.TAR.GZ", "new"));
  EXPECT_FALSE(held.edit.find("A-VERY-LONG-"));
  ASSERT_TRUE(held.edit.find("a-very-long-name.tar.gz"));
  EXPECT_EQ(*held.edit.find("A-VERY-LONG-NAME.TAR.GZ"), "A-VERY-LONG-NAME.TAR.GZ new\n");
  EXPECT_FALSE(held.edit.find("my"));
  ASSERT_TRUE(held.edit.change_line("my file.zip", "new"));
  EXPECT_EQ(*held.edit.find("MY FILE.ZIP"), "\"my file.zip\" new\n");
}

// Only the wanted names' entries are held, a quoted one and a long one too.
TEST(ListEdit, SurveyHoldsTheQuotedAndLongNamesAskedFor) {
  const Lines lines = {"\"my file.zip\" a\n", "my b\n", "naive-and-long-name.txt c\n"};
  WantedNames wanted;
  wanted.add("MY FILE.ZIP");
  wanted.add("naive-and-long-name.txt");
  ListEdit edit;
  HeldLines in(lines);
  edit.survey(in, wanted);
  EXPECT_TRUE(edit.find("my file.zip"));
  EXPECT_TRUE(edit.find("NAIVE-AND-LONG-NAME.TXT"));
  EXPECT_FALSE(edit.find("my"));
}

// Entries of one name are found in the order of the text; a long name's
// changed line is written whole and stays filed under it, apart from the
// entry of the name it begins with.
TEST(ListEdit, EntriesOfOneNameStayInTheTextsOrder) {
  HeldList held({"A-VERY-LONG-NAME.TAR.GZ old\n", "A-VERY-LONG- short\n", "a-very-long- again\n", "B.ZIP  b\n"});
  ASSERT_TRUE(held.edit.change_line("A-VERY-LONG-NAME.TAR.GZ", "new"));
  ASSERT_TRUE(held.edit.find("A-VERY-LONG-"));
  EXPECT_EQ(*held.edit.find("A-VERY-LONG-"), "A-VERY-LONG- short\n");
  auto gone = held.edit.delete_orphan("A-VERY-LONG-");
  ASSERT_TRUE(gone);
  EXPECT_EQ(gone->front(), "A-VERY-LONG- short\n");
  EXPECT_EQ(*held.edit.find("A-VERY-LONG-"), "a-very-long- again\n");
  EXPECT_EQ(held.text(), "A-VERY-LONG-NAME.TAR.GZ new\na-very-long- again\nB.ZIP  b\n");
}

// A files.bbs of many entries: every name is still found after others of
// the index went and came back, and only they changed.
TEST(ListEdit, ManyNamesAreFoundAfterOthersGoAndComeBack) {
  constexpr int kNames = 700;
  Lines lines;
  for (int k = 0; k < kNames; ++k) lines.push_back(format("F%04d.ZIP  old %d\n", k, k));
  HeldList held(lines);
  ListEdit& edit = held.edit;
  for (int k = 0; k < kNames; k += 3) ASSERT_TRUE(edit.delete_orphan(format("f%04d.zip", k))) << k;
  for (int k = 0; k < kNames; ++k) {
    const std::string* line = edit.find(format("F%04d.ZIP", k));
    EXPECT_EQ(line ? *line : "<none>", k % 3 == 0 ? "<none>" : lines[std::size_t(k)]) << k;
  }
  for (int k = 0; k < kNames; k += 3) edit.put_arrival(format("F%04d.ZIP", k), {format("F%04d.ZIP  back\n", k)});
  for (int k = 1; k < kNames; k += 3) ASSERT_TRUE(edit.change_line(format("F%04d.ZIP", k), "new")) << k;
  std::string expected;
  for (int k = 0; k < kNames; ++k)
    if (k % 3 == 1) expected += format("F%04d.ZIP    new\n", k);
    else if (k % 3 == 2) expected += lines[std::size_t(k)];
  for (int k = (kNames - 1) / 3 * 3; k >= 0; k -= 3) expected += format("F%04d.ZIP  back\n", k);
  EXPECT_EQ(held.text(), expected);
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
  EXPECT_EQ(edit.checksum(), sum.value());
  FileLines missing;
  EXPECT_FALSE(missing.open(dir / "NONE.BBS"));
  EXPECT_NE(missing.error(), 0);
}

// The checksum is the same however a text is cut into pieces; any change of
// a byte, its place or the text's length changes it. A byte at a time it is
// FNV-1a, as the journals of an older tarneler hold it.
TEST(LinesChecksum, OneValueForOneTextWhateverItsPieces) {
  LinesChecksum fnv(ChecksumKind::Bytes);
  fnv.add("a");
  EXPECT_EQ(fnv.value(), 0xaf63dc4c8601ec8cull);  // FNV-1a's published value of "a"
  const std::string text = "FILE0001.ZIP Uploaded without a description\r\n\x1a\xff tail";
  for (ChecksumKind kind : {ChecksumKind::Bytes, ChecksumKind::Words}) {
    LinesChecksum whole(kind);
    whole.add(text);
    for (std::size_t cut = 0; cut <= text.size(); ++cut)
      for (std::size_t second = cut; second <= text.size(); second += 5) {
        LinesChecksum pieces(kind);
        pieces.add(text.substr(0, cut));
        pieces.add(text.substr(cut, second - cut));
        pieces.add("");
        pieces.add(text.substr(second));
        EXPECT_EQ(pieces.value(), whole.value()) << int(kind) << " " << cut << " " << second;
      }
    std::set<std::uint64_t> seen{whole.value()};
    for (std::size_t at = 0; at < text.size(); ++at) {
      std::string changed = text;
      changed[at] ^= 0x20;
      LinesChecksum other(kind);
      other.add(changed);
      EXPECT_TRUE(seen.insert(other.value()).second) << int(kind) << " byte " << at;
    }
    for (const std::string& other_text : {text + '\0', text.substr(0, text.size() - 1), std::string()}) {
      LinesChecksum other(kind);
      other.add(other_text);
      EXPECT_TRUE(seen.insert(other.value()).second) << int(kind) << " length " << other_text.size();
    }
  }
}

}  // namespace

namespace {

// Random texts and random edits, both ways: the same text, the same entries
// given back, the same lines found, after every step.
TEST(ListEdit, AgreesWithThePlainReadingOfTheRules) {
  const char* const names[] = {"A.ZIP", "a.zip", "B.ZIP", "AB.ZIP", "C.ZIP"};
  const char* const kinds[] = {"A.ZIP  [2] a\n", "a.zip  lower\n", "B.ZIP  b\n", "AB.ZIP ab\n", " | more\n",
                               "   note\n", "; comment\n", "\n", "C.ZIP\n", "\t+ tab\n"};
  unsigned seed = 12345;
  auto next = [&](unsigned n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  for (int round = 0; round < 400; ++round) {
    const ContinuationRule rule = round % 2 ? ContinuationRule{"|+"} : ContinuationRule{};
    std::vector<std::string> text;
    for (unsigned n = next(9); n > 0; --n) text.push_back(kinds[next(10)]);
    HeldList held(text, rule);
    PlainList plain{text, rule, std::nullopt};
    bool arriving = false;
    for (unsigned step = next(8); step > 0; --step) {
      const std::string name = names[next(5)];
      const bool same = next(3) == 0;
      std::vector<std::string> further;
      for (unsigned f = next(3); f > 0; --f) further.push_back(" | further " + std::to_string(f) + "\n");
      const unsigned what = arriving ? 3 : next(4);
      SCOPED_TRACE(::testing::Message() << "round " << round << " op " << what << " " << name << " " << same);
      switch (what) {
        case 0:
          EXPECT_EQ(held.edit.change_line(name, "new " + name, same, further),
                    plain.change_line(name, "new " + name, same, further));
          break;
        case 1:
          EXPECT_EQ(held.edit.delete_orphan(name, same), plain.delete_orphan(name, same));
          break;
        case 2:
          held.edit.add_entry(name, "added", further);
          plain.add_entry(name, "added", further);
          break;
        default: {
          // Arrivals come behind a list's own changes.
          arriving = true;
          ListEdit::Entry entry{files_bbs_line(name, "arrived " + std::to_string(step))};
          entry.insert(entry.end(), further.begin(), further.end());
          held.edit.put_arrival(name, entry);
          plain.put_arrival(name, entry);
        }
      }
      ASSERT_EQ(held.text(), plain.text());
      for (const char* other : names) {
        const auto found = plain.matching(other, false);
        const std::string* line = held.edit.find(other);
        EXPECT_EQ(line ? *line : "-", found.empty() ? "-" : plain.lines[found[0]]) << other;
      }
    }
  }
}

}  // namespace
