#include "tarneler/adoption/diz_text.h"

#include <gtest/gtest.h>

namespace {

struct DizCase {
  const char* title;
  std::string raw;
  std::size_t width;
  std::string want;
};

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

INSTANTIATE_TEST_SUITE_P(DizText, Clean, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<DizCase>& info) { return "case" + std::to_string(info.index); });

TEST(DizText, AMegabyteOfWordsIsCutAtTheLastWordThatFits) {
  std::string raw;
  while (raw.size() < (1u << 20)) raw += "word\r\n";
  for (std::size_t width : {254u, 45u, 14u, 13u, 4u}) {
    SCOPED_TRACE(width);
    std::string text = clean_diz(raw, width);
    const std::size_t words = (width + 1) / 5;  // "word" and a blank each, the last blank not needed
    std::string want = "word";
    for (std::size_t i = 1; i < words; ++i) want += " word";
    EXPECT_EQ(text, want);
  }
  EXPECT_EQ(clean_diz(raw, 3), "wor");
}

}  // namespace
