#include "tarneler/apply/new_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A files.bbs is written when its text changes, when one that was not there
// gets lines, or when the file changed under the steps; never for nothing.
TEST(NewText, AFilesBbsIsWrittenOnlyWhenItsTextChanges) {
  NewText lines(ChecksumKind::Words);
  lines.add("GAME.ZIP   A game\r\n");
  NewText other(ChecksumKind::Words);
  other.add("GAME.ZIP   Another game\r\n");
  const NewText none(ChecksumKind::Words);
  struct Case {
    const char* what;
    bool existed;
    const NewText* text;
    bool same;
    bool write;
  } cases[] = {
      {"no change", true, nullptr, true, false},
      {"the lines it held", true, &lines, true, false},
      {"other lines", true, &other, true, true},
      {"the lines it held, over a file that changed", true, &lines, false, true},
      {"a new one left empty", false, &none, true, false},
      {"a new one with lines", false, &lines, true, true},
  };
  for (const Case& c : cases) {
    PlannedList list;
    list.existed = c.existed;
    list.before = lines.sum.value();
    note_new_text(list, c.text, c.same);
    EXPECT_EQ(list.write, c.write) << c.what;
    EXPECT_EQ(list.after, c.text ? c.text->sum.value() : list.before) << c.what;
  }
}

// Read again, a files.bbs's record tells of what it holds now.
TEST(NewText, AFilesBbsReadAgainIsRecordedAsItStands) {
  std::vector<std::string> held = {"OK.ZIP     old\r\n", "TOOL.ZIP   A tool\r\n"};
  HeldLines in(held);
  ListEdit edit;
  edit.survey(in, WantedNames::every());
  PlannedList list;
  list.existed = false;
  host::FileStamp stamp;
  stamp.exists = true;
  stamp.size = 33;
  note_text_read(list, stamp, edit);
  EXPECT_TRUE(list.existed);
  EXPECT_TRUE(list.stamp == stamp);
  EXPECT_EQ(list.before, edit.checksum());
  EXPECT_NE(list.before, ListEdit().checksum());
}

}  // namespace
