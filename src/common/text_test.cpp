// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include "common/list_format.h"
#include "common/text.h"

namespace {

// Pins down the text routines and two list-line readers with literal inputs, mostly tables of
// input and expected result. The edge cases carry the weight: empty text, missing separators,
// bytes from 0x80 and numbers too large for 16 bits. Table loops print the failing input, since
// the line number alone would not tell which row broke.
TEST(Text, SkipAndNskip) {
  EXPECT_EQ(skip("\t  x"), "x");
  EXPECT_EQ(skip(""), "");
  EXPECT_EQ(skip("\nx"), "\nx");  // only spaces and tabs are blanks
  EXPECT_EQ(skip("\rx"), "\rx");
  EXPECT_EQ(nskip("word"), "");
  EXPECT_EQ(nskip("OutFile  C:\\X"), "  C:\\X");
  EXPECT_EQ(nskip("a\tb"), "\tb");
}

TEST(Text, NextfieldCutsCommaSeparatedFields) {
  struct Case {
    std::string_view in;
    std::string field;
    std::string_view rest;
  } cases[] = {
      {"Mon,Tue", "Mon", "Tue"}, {"Tue", "Tue", ""},      {"", "", ""},
      {" Wed ,x", " Wed ", "x"}, {",Fri", "", "Fri"},     {"New_file_list", "New file list", ""},
  };
  for (const auto& c : cases) {
    // Starting from "junk" shows that nextfield clears the field before it appends, even for an
    // empty input.
    std::string field = "junk";
    EXPECT_EQ(nextfield(c.in, field), c.rest) << c.in;
    EXPECT_EQ(field, c.field) << c.in;
  }
}

TEST(Text, CfgStringTakesTheValueBehindTheKeyword) {
  EXPECT_EQ(cfg_string("OutFile   C:\\BBS\\REPORT.TXT"), "C:\\BBS\\REPORT.TXT");
  // With no blank in the line nskip gives the empty end, and skip leaves that empty.
  EXPECT_EQ(cfg_string("Password"), "");
  EXPECT_EQ(cfg_string("AdoptComment No description yet"), "No description yet");
  EXPECT_EQ(cfg_string("OutFile=C:\\X.LST"), "");  // the value begins only behind the first blank
}

// A typed tab is a blank to the sysop; other control bytes would act on the terminal.
TEST(Text, ShownKeepsATabABlank) {
  EXPECT_EQ(shown("Pasword\tSecret"), "Pasword Secret");
  // ESC becomes the first '?', and 0x07, 0x7F and the newline the last three; the printable "[2J"
  // stays.
  EXPECT_EQ(shown("a\x1b[2J\x07\x7f\n"), "a?[2J???");
}

// The literal with \x84 is split in two because C and D are hex digits and would otherwise be read
// as part of the escape.
TEST(Text, FancyStrCapitalisesWordByWord) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"TARNEL.CFG", "Tarnel.Cfg"},
      {"d:\\bbs\\files", "D:\\Bbs\\Files"},
      {"4DOS", "4Dos"},
      {"FILE2BBS", "File2Bbs"},
      {"C:\\FILES\\NEW\\LIST.TXT", "C:\\Files\\New\\List.Txt"},
      {"AB\x84" "CD", "Ab\x84" "Cd"},  // a byte from 0x80 ends a run
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(fancy(c.in), c.out) << c.in;
}

TEST(Text, CaseFoldingTouchesAsciiLettersOnly) {
  EXPECT_TRUE(equal_ignoring_case("Tarnel", "TARNEL"));
  // The lengths differ by the trailing blank, which is enough to make them unequal.
  EXPECT_FALSE(equal_ignoring_case("Tarnel ", "TARNEL"));
  EXPECT_FALSE(equal_ignoring_case("\x84", "\x8E"));  // ä and Ä of code page 437 stay apart
  EXPECT_TRUE(starts_ignoring_case("no description yet", "No desc"));
  // A text shorter than the prefix is refused before any byte is compared.
  EXPECT_FALSE(starts_ignoring_case("No", "No desc"));
}

TEST(Text, ReadNumber16ReadsLikeAtoiInSixteenBits) {
  struct Case {
    std::string_view in;
    int value;
  } cases[] = {{"12", 12},        {"  \t-7x", -7}, {"+3", 3},         {"", 0}, {"abc", 0},
               {"40000", -25536}, {"65537", 1},   {"32767", 32767}, {"-0", 0}};
  // 65537 is 65536 + 1, so its low 16 bits give 1, while 32767 is the largest value that comes
  // through unchanged.
  for (const auto& c : cases) EXPECT_EQ(read_number16(c.in), c.value) << c.in;
}

TEST(ListFormat, DownloadCounterIsPassedOver) {
  struct Case {
    std::string_view in, out;
  } cases[] = {
      {"[12]  New game", "New game"}, {"[] text", "text"}, {"[123]text", "text"},
      {"[1234] text", "[1234] text"}, {"[7]", ""},         {"[", "["},
  };
  // Up to three digits in brackets count as a counter, so "[1234]" stays in the text, as does a
  // bracket that is never closed.
  for (const auto& c : cases) EXPECT_EQ(list::description_behind_counter(c.in), c.out) << c.in;
}

TEST(ListFormat, AreaNumberIsReadFromColumn13) {
  // Counted from 0, the byte 0xBA is column 0, the blank 1 and "Area-Number" 2 to 12, so the
  // digits begin at 13.
  EXPECT_EQ(list::area_number("\xBA Area-Number12 \xBA Utilities"), 12);
  EXPECT_EQ(list::area_number("\xBA Area-Number   12 \xBA Utilities"), 12);
  EXPECT_EQ(list::area_number("\xBA Area-Numbe123 \xBA x"), 23);  // a number one column early is misread
  // The text ends before column 13, which gives 0.
  EXPECT_EQ(list::area_number("\xBA short"), 0);
}

}  // namespace
