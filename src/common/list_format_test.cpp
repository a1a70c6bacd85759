// SPDX-License-Identifier: GPL-2.0-or-later
#include "common/list_format.h"
#include "common/charset.h"

#include <gtest/gtest.h>

namespace {

const std::string kTop = "\xD6\xC4\xC4\xD2\xC4\xB7", kTopUtf8 = "\u2553\u2500\u2500\u2565\u2500\u2556";
const std::string kMiddle = "\xBA Area-Number  12 \xBA Utilities \xBA";
const std::string kMiddleUtf8 = "\u2551 Area-Number  12 \u2551 Utilities \u2551";
const std::string kBottom = "\xD3\xC4\xD0\xC4\xBD", kBottomUtf8 = "\u2559\u2500\u2568\u2500\u255C";

TEST(ListFormat, TheBoxInEitherFormLeadsAsItsCp437Byte) {
  struct Case {
    std::string line;
    char leading;
  } cases[] = {{kTop, list::kBoxTop},       {kTopUtf8, list::kBoxTop},       {kMiddle, list::kBoxMiddle},
               {kMiddleUtf8, list::kBoxMiddle}, {kBottom, list::kBoxBottom}, {kBottomUtf8, list::kBoxBottom},
               {"\u2554\u2550\u2557", list::kDoubleTop}, {"\u255A\u2550\u255D", list::kDoubleBottom},
               {"FOO.ZIP", 'F'},          {"\xE2\x95", '\xE2'},            {"\u00FC", '\xC3'}};
  for (const Case& c : cases) EXPECT_EQ(list::leading(c.line), c.leading) << c.line;
}

TEST(ListFormat, AreaNumberOfAMiddleLineInEitherForm) {
  // Bytes 13 to 16 of kMiddle are "  12"; in the UTF-8 line the first character takes two bytes
  // more, so the same field starts at byte 15.
  EXPECT_EQ(list::area_number(kMiddle), 12);
  EXPECT_EQ(list::area_number(kMiddleUtf8), 12);
  // The line ends just where the number would start, which must read as 0.
  EXPECT_EQ(list::area_number("\xBA Area-Number"), 0);
  EXPECT_EQ(list::area_number("\u2551 Area-Number"), 0);
}

TEST(ListFormat, BoxLinesAsTheBoardWritesThem) {
  for (const auto& [cp437, utf8] : {std::pair{kTop, kTopUtf8}, {kMiddle, kMiddleUtf8}, {kBottom, kBottomUtf8}}) {
    EXPECT_EQ(list::box_line_for(cp437, true), utf8);
    EXPECT_EQ(list::box_line_for(utf8, true), utf8);
    EXPECT_EQ(list::box_line_for(utf8, false), cp437);
    EXPECT_EQ(list::box_line_for(cp437, false), cp437);
  }
  // The name of a UTF-8 list stays as it is, also beside code page 437 box bytes.
  EXPECT_EQ(list::box_line_for("\u2551 Area-Number   2 \u2551 Spiele f\u00FCr alle \u2551", true),
            "\u2551 Area-Number   2 \u2551 Spiele f\u00FCr alle \u2551");
  EXPECT_EQ(list::box_line_for("\xBA Area-Number   2 \xBA Spiele f\u00FCr alle \xBA", true),
            "\u2551 Area-Number   2 \u2551 Spiele f\u00FCr alle \u2551");
  EXPECT_EQ(list::box_line_for("\xBA Area-Number   2 \xBA F\x81r \xBA", false), "\xBA Area-Number   2 \xBA F\x81r \xBA");
}

// A box line of an area in LATIN-1 put into a UTF-8 report: the frame's bars
// are box characters, the name's letters stay letters, also those whose byte
// is a box byte of code page 437.
TEST(ListFormat, AMiddleLineOfAnotherSetKeepsItsLetters) {
  Converters converters;
  EXPECT_EQ(list::box_line_in("\xBA Area-Number  12 \xBA \xD6" "ffentlich \xC4rger \xBA", Charset::Latin1,
                              Charset::Utf8, converters),
            "\u2551 Area-Number  12 \u2551 \u00D6ffentlich \u00C4rger \u2551");
  // A top line is all frame.
  EXPECT_EQ(list::box_line_in("\xD6\xC4\xD2\xC4\xB7", Charset::Latin1, Charset::Utf8, converters),
            "\u2553\u2500\u2565\u2500\u2556");
}

// A UTF-8 name is drawn into a UTF-8 box whole, counted in characters: a
// Cyrillic letter's lead byte is a box byte of code page 437.
TEST(ListFormat, AUtf8NameStandsWholeInItsUtf8Box) {
  const std::string box = list::area_box_utf8(2, "Русская область");
  EXPECT_EQ(box, list::box_line_for(list::area_box(2, "Russkaya oblast"), true)
                     .replace(box.find("║ ", box.find("Number")) + 4, 15,
                              "Русская область"));
  EXPECT_EQ(list::area_box_utf8(7, "Games"), list::box_line_for(list::area_box(7, "Games"), true));
  // A name too long for the line is cut at a character, never inside one.
  std::string long_name;
  for (int i = 0; i < 80; ++i) long_name += "ü";
  const std::string cut = list::area_box_utf8(3, long_name);
  EXPECT_TRUE(is_utf8(cut));
  EXPECT_EQ(cut, list::box_line_for(list::area_box(3, std::string(80, 'u')), true)
                     .replace(cut.find("║ ", cut.find("Number")) + 4, 57, std::string(long_name, 0, 2 * 57)));
}

}  // namespace

namespace {

// A file line of a list that puts its descriptions at column 33: two blanks
// more behind the date than the lists of column 31 have.
std::string at_column_33(const std::string& description) {
  return "GAME.ZIP     12345 01-02-95      " + description + "\n";
}

TEST(ListFormat, TheDescriptionBeginsWhereItsTextBegins) {
  struct Case {
    std::string line, description;
    bool placeholder;
  } cases[] = {
      {at_column_33("No description available"), "No description available", true},
      {at_column_33("A real description"), "A real description", false},
      {at_column_33("[12] No description"), "No description", true},
      {at_column_33("  [3]   Behind the counter"), "Behind the counter", false},
      {"GAME.ZIP     12345 01-02-95    \t No description\n", "No description", true},
      // Only blanks after the date: no description at all.
      {"GAME.ZIP     12345 01-02-95            \n", "", false},
      {at_column_33(""), "", false},
      {"GAME.ZIP     12345 01-02-95\n", "", false},
  };
  const std::vector<std::string_view> adopt = {"No desc"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(list::description_of(c.line), c.description);
    EXPECT_EQ(list::has_adopt_comment(list::description_of(c.line), adopt), c.placeholder);
    // Whoever compares a description with its blanks and counter still on it
    // compares at the same place.
    if (c.line.size() > list::kDescriptionColumn) {
      EXPECT_EQ(list::has_adopt_comment(std::string_view(c.line).substr(list::kDescriptionColumn), adopt),
                c.placeholder);
    }
  }
}

}  // namespace

namespace {

// A name that runs past its column moves what follows it: the description
// then stands behind the name's fields (size and date, or "missing"), as a
// report made from the areas writes them.
TEST(DescriptionOf, BehindTheFieldsOfANameThatRunsPastItsColumn) {
  const std::string name200(200, 'n');
  const struct {
    std::string line, description;
  } cases[] = {
      {"NEWUTIL.ZIP     48213 12-20-26 No description\n", "No description"},
      {"unanswered.zip     48213 12-20-26 No description\n", "No description"},
      {"TEMPERATURE_SYSTEM.INO      7 12-20-26 [3] Description missing", "Description missing"},
      {"abcdefghi.zip  missing          No description", "No description"},
      {"\"my file.zip\"     48213 12-20-26 No description", "No description"},
      {"\"a\"\"b.zip\"          1 12-20-26 Quoted", "Quoted"},  // within its column: column 31
      {"\"_config.yml\" Jekyll primary configuration file.", "Jekyll primary configuration file."},
      {name200 + "   1234567k 12-20-26 A big one", "A big one"},
      {name200 + " 5 12-20-2026 Four digits", "Four digits"},
      {"averyverylongname.zip Just a description", "Just a description"},
      {"LONGFILENAME.ZIP  48k 3 Nov 95 No description", "No description"},  // column 31, however it got there
      {"averyverylongname.zip", ""},
      // A blank of the description that happens to stand in column 30.
      {"longer_file_name.zip Abcdefghi jklm\n", "Abcdefghi jklm"},
      {"longer_file_name.zip         Alone in 31", "Alone in 31"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(list::description_of(c.line), c.description);
  }
}

}  // namespace
