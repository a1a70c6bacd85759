// SPDX-License-Identifier: GPL-2.0-or-later
#include "common/long_lines.h"

#include <gtest/gtest.h>

#include "captured_console.h"
#include "host/text_reader.h"
#include "test_support.h"

namespace {

TEST(CutAtWord, CutsAtTheLastBlankWithinTheWidth) {
  struct Case {
    std::string text;
    std::size_t width;
    std::string want;
    bool cut;
  };
  const Case cases[] = {
      {"short text", 10, "short text", false},
      {"one two three", 9, "one two", true},
      {"one two three", 7, "one two", true},        // the cut falls on the blank
      {"one two  three", 8, "one two", true},       // the blanks before the cut go
      {"one\ttwo three", 6, "one", true},           // a tab is a blank
      {"abcdefghij klm", 4, "abcd", true},          // a first word longer than the width
      {"x \xC3\xA9\xC3\xA9\xC3\xA9", 5, "x", true},         // a word that does not fit goes whole
      {"\xC3\xA9\xC3\xA9\xC3\xA9", 3, "\xC3\xA9", true},      // never half a UTF-8 character
      {"", 0, "", false},
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    EXPECT_EQ(cut_at_word(text, c.width), c.cut) << c.text;
    EXPECT_EQ(text, c.want) << c.text;
    EXPECT_LE(text.size(), c.width) << c.text;
  }
}

TEST(LongLineNote, NamesTheFirstCutLineOnce) {
  TempDir t;
  const std::string longer(host::TextReader::kLongestLine + 1, 'a');
  write_file(t / "l.txt", "short\n" + longer + "\n" + longer + "\nend\n");
  host::TextReader in;
  ASSERT_TRUE(in.open(t / "l.txt"));
  CapturedConsole console;
  LongLineNote note(in, "C:\\Lists\\L.Txt");
  std::string line;
  std::uint64_t n = 0, longest = 0;
  while (in.read_piece(line, std::string::npos)) {
    note.after_read(++n);
    longest = std::max<std::uint64_t>(longest, line.size());
  }
  EXPECT_EQ(n, 4u);
  EXPECT_EQ(longest, host::TextReader::kLongestLine + 1);  // the line end behind the cut
  EXPECT_TRUE(note.said());
  EXPECT_EQ(console.out(), "\nLine 2 of C:\\Lists\\L.Txt is longer than 64 KB - cut there, its rest passed over\n");
}

TEST(LongLineNote, SaysNothingOfAFileWithoutALongLine) {
  TempDir t;
  write_file(t / "l.txt", std::string(host::TextReader::kLongestLine, 'a') + "\n");
  host::TextReader in;
  ASSERT_TRUE(in.open(t / "l.txt"));
  CapturedConsole console;
  LongLineNote note(in, "L.TXT");
  std::string line;
  while (in.read_piece(line, std::string::npos)) note.after_read(1);
  EXPECT_FALSE(note.said());
  EXPECT_EQ(console.out(), "");
}

}  // namespace
