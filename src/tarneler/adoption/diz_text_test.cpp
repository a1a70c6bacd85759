// SPDX-License-Identifier: GPL-2.0-or-later
#include "tarneler/adoption/diz_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Checks the DIZ cleaning of diz_text.h by comparing whole results. Two tables of rows drive the
// parameterised tests, one row to a test: one table goes through clean_diz() for a single line,
// the other through diz_lines() for a list of lines, both with the text taken as CP437. Tests of
// their own cover long input, telling UTF-8 from CP437, and widths counted in characters. The rows
// share no state, so their order matters only for the numbers in the test names.
struct DizCase {
  const char* title;
  // A std::string, so that a row can hold a NUL byte; such a row must give its length, as a plain
  // literal would end at the NUL.
  std::string raw;
  std::size_t width;
  std::string want;
};

// Two cut rows differ in what stands just past the width. "Hello world" at 5 has a blank there, so
// the cut stays at 5. "ab  cd ef" at 6 becomes "ab cd e", whose seventh character is a letter, so
// the cut goes back to the blank at 5 and leaves "ab cd".
const DizCase kCases[] = {
    {"lines join with one blank", "Space game\r\nfor two players\r\n", 254, "Space game for two players"},
    {"bare LF and bare CR end lines too", "one\ntwo\rthree", 254, "one two three"},
    {"runs of blanks and tabs become one, the ends are trimmed", "  \t a \t\t b  \r\n\r\n   c \r\n", 254, "a b c"},
    {"ANSI colours go", "\x1B[1;33mYellow\x1B[0m \x1B[44;37mon blue\x1B[m", 254, "Yellow on blue"},
    {"cursor moves and other sequences go", "\x1B[2J\x1B[10;20HMid\x1B[K screen\x1B" "c\x1B(B!", 254,
     "Mid screen!"},
    {"a sequence cut short by a line end ends there", "A\x1B[1\nB", 254, "A B"},
    {"a sequence at the end of the text", "Text\x1B[1;3", 254, "Text"},
    {"an ESC at the very end", "Text\x1B", 254, "Text"},
    {"CP437 art stays as it is", "\xDA\xC4\xC4\xBF\r\n\xB3\xDB\xB2\xB3 GAME\r\n\xC0\xC4\xC4\xD9", 254,
     "\xDA\xC4\xC4\xBF \xB3\xDB\xB2\xB3 GAME \xC0\xC4\xC4\xD9"},
    {"other control bytes go without leaving a blank", std::string("A\x07" "B\x00" "C\x7F" "D\x01\x02", 9), 254,
     "ABCD"},
    {"CP437's hard blank is a blank", "A\xFF\xFF" "B \xFF C", 254, "A B C"},
    {"a Ctrl-Z ends the text and its SAUCE record", "Art\r\n\x1ASAUCE00Title of the art", 254, "Art"},
    {"only blanks, colours and control bytes: empty", "\x1B[0m \r\n\t\x07\xFF", 254, ""},
    {"empty", "", 254, ""},
    {"within the width: whole", "Hello world", 11, "Hello world"},
    {"cut at the blank behind the last whole word", "Hello world", 5, "Hello"},
    {"cut before a word that does not fit", "Hello world", 8, "Hello"},
    {"a first word longer than the width is cut at the width", "Supercalifragilistic word", 5, "Super"},
    {"the blanks a cut leaves behind are trimmed", "ab  cd ef", 6, "ab cd"},
    {"width 1", "a b", 1, "a"},
};

class Clean : public testing::TestWithParam<DizCase> {};

TEST_P(Clean, GivesOneLine) {
  const DizCase& c = GetParam();
  EXPECT_EQ(clean_diz(c.raw, c.width), c.want);
}

// Tests are named by row index from 0, as gtest takes no blanks or punctuation in a name. A row
// put in the middle renumbers those behind it.
INSTANTIATE_TEST_SUITE_P(DizText, Clean, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<DizCase>& info) { return "case" + std::to_string(info.index); });

TEST(DizText, AMegabyteOfWordsIsCutAtTheLastWordThatFits) {
  std::string raw;
  while (raw.size() < (1u << 20)) raw += "word\r\n";
  for (std::size_t width : {254u, 45u, 14u, 13u, 4u}) {
    SCOPED_TRACE(width);
    std::string text = clean_diz(raw, width);
    // Width 14 gives 15 / 5 = 3 words, exactly 14 characters; width 13 gives 2 words, 9
    // characters.
    const std::size_t words = (width + 1) / 5;  // "word" and a blank each, the last blank not needed
    std::string want = "word";
    for (std::size_t i = 1; i < words; ++i) want += " word";
    EXPECT_EQ(text, want);
  }
  // No blank stands before the cut, so the first word itself is cut.
  EXPECT_EQ(clean_diz(raw, 3), "wor");
}

}  // namespace

namespace {

struct LinesCase {
  const char* title;
  std::string raw;
  // Width must be at least 1: the indent is capped at width - 1, which would wrap around at 0.
  std::size_t width, most;
  std::vector<std::string> want;
};

// With `most` 3, "1", "2", empty, "3" stops at two lines, since the empty line and "3" would make
// four. "1", empty, "3" makes exactly three and is given whole.
const LinesCase kLineCases[] = {
    {"one line", "Space game\r\n", 254, 10, {"Space game"}},
    {"LF, CR LF and a bare CR each end a line", "one\ntwo\r\nthree\rfour", 254, 10, {"one", "two", "three", "four"}},
    {"each line cleaned as one, the blanks in front of its text kept", "  a \t b \x1B[1m\r\n\x07" "c\xFF\xFF" "d  \r\n",
     254, 10, {"  a b", "c d"}},
    {"an indent of tabs, hard blanks and colours: a blank for each blank byte",
     "Title\r\n\t\xFF\x1B[1m x\r\n   \r\n      y\r\n", 254, 10, {"Title", "   x", "", "      y"}},
    {"a line cut at the width keeps its indent and its first word", "   Supercalifragilistic\r\n    ab cd\r\n", 8, 10,
     {"   Super", "    ab"}},
    {"an indent as wide as the width leaves room for one character", "          x\r\n", 4, 10, {"   x"}},
    {"empty lines around dropped, a run inside kept as one",
     "\r\n \r\n\x1B[0m\r\nA\r\n\r\n\t\r\n\r\nB\r\n\r\nC\r\n\r\n\r\n", 254, 10, {"A", "", "B", "", "C"}},
    {"at most `most` lines", "1\n2\n3\n4\n5\n", 254, 3, {"1", "2", "3"}},
    {"an empty line never ends the lines given", "1\n2\n\n3\n", 254, 3, {"1", "2"}},
    {"an empty line that fits with the line behind it", "1\n\n3\n4\n", 254, 3, {"1", "", "3"}},
    {"most 1: the first visible line", "\r\n\r\n  First \r\nSecond", 254, 1, {"  First"}},
    {"each line cut at a word within the width", "Hello world\r\nSupercalifragilistic\r\nok", 8, 10,
     {"Hello", "Supercal", "ok"}},
    {"a Ctrl-Z ends the text; an escape cut short by a line end ends there", "A\x1B[1\nB\r\n\x1ASAUCE00\r\nX", 254,
     10, {"A", "B"}},
    {"nothing visible: no line", "\x1B[0m \r\n\t\x07\xFF\r\n", 254, 10, {}},
    {"empty", "", 254, 10, {}},
};

class Lines : public testing::TestWithParam<LinesCase> {};

TEST_P(Lines, GivesTheDizLineByLine) {
  const LinesCase& c = GetParam();
  EXPECT_EQ(diz_lines(c.raw, c.width, c.most), c.want);
}

INSTANTIATE_TEST_SUITE_P(DizText, Lines, testing::ValuesIn(kLineCases),
                         [](const testing::TestParamInfo<LinesCase>& info) { return "case" + std::to_string(info.index); });

TEST(DizText, AMegabyteOfLinesGivesTheFirstOnes) {
  std::string raw;
  while (raw.size() < (1u << 20)) raw += "line\r\n\r\n";
  const std::vector<std::string> lines = diz_lines(raw, 45, 50);
  // At 49 lines the next text line would bring its empty line too, making 51, over the 50 allowed.
  // The assertion ends the test here if the count is wrong.
  ASSERT_EQ(lines.size(), 49u);  // 25 lines and the 24 empty ones between them
  for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i], i % 2 ? "" : "line") << i;
}

}  // namespace

namespace {

// A DIZ is code page 437 by convention; one written on a system in UTF-8 is
// told by its multi-byte characters, all well-formed up to the Ctrl-Z.
TEST(DizText, AUtf8DizIsToldByItsMultiByteCharacters) {
  const struct {
    std::string raw;
    bool utf8;
  } cases[] = {
      {"\u2500\u2500 Game \u2500\u2500\r\n", true},
      {"Sch\u00F6nes Spiel\r\n", true},
      {"Plain ASCII alone\r\n", false},
      {"", false},
      {"\xC4\xC4\xC4 a CP437 rule", false},
      {"Sch\x94nes Spiel f\x81r zwei", false},
      {"\u2500 well-formed, then \xC4 not", false},
      {"cut short \xE2\x94", false},
      {"\xED\xA0\x80 a surrogate", false},
      // What stands behind the Ctrl-Z (a SAUCE record) is no text of the DIZ.
      {"\u2500 Art\r\n\x1ASAUCE00\xFF\xC4\x01", true},
      {"ASCII art\r\n\x1A\u2500", false},
  };
  for (const auto& c : cases) EXPECT_EQ(diz_is_utf8(c.raw), c.utf8) << c.raw;
}

// In UTF-8 the width counts characters, and a cut never splits one.
TEST(DizText, AUtf8DizIsCutByCharacters) {
  const std::string rule = "\u2500\u2500\u2500\u2500\u2500\u2500\u2500";  // seven characters, 21 bytes
  // The sixth character begins at byte 15, and the cut falls there, so its first byte, already
  // copied, is dropped again.
  EXPECT_EQ(clean_diz(rule + " ab", 5, true), "\u2500\u2500\u2500\u2500\u2500");
  EXPECT_EQ(clean_diz(rule + " ab", 10, true), rule + " ab");
  EXPECT_EQ(clean_diz("ab \u2500 cd", 4, true), "ab \u2500");
  // Twelve characters in 15 bytes: width 11 loses the last letter and so the whole second word,
  // while width 12 keeps everything.
  EXPECT_EQ(clean_diz("Sch\u00F6ne Gr\u00FC\u00DFe", 11, true), "Sch\u00F6ne");
  EXPECT_EQ(clean_diz("Sch\u00F6ne Gr\u00FC\u00DFe", 12, true), "Sch\u00F6ne Gr\u00FC\u00DFe");
  // The two blanks of indent count towards the width of 5, leaving three characters. The cut does
  // not go back to a blank of the indent, which would leave the line empty.
  EXPECT_EQ(diz_lines("  " + rule + "\r\n  \u2502a\u2502\r\n  \u2502ab\u2502\r\n", 5, 10, true),
            (std::vector<std::string>{"  \u2500\u2500\u2500", "  \u2502a\u2502", "  \u2502ab"}));
}

}  // namespace
