/*
 * Pins down the order of the two entry lists, which fields survive a move into the second, and
 * which file names are accepted. The list tests build entries with entry() and compare whole lists
 * through names(), so one string per element shows both area and position. The name tests are
 * plain tables of input and expected result.
 */
#include "tarneler/file_entry.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

file_entry entry(std::int16_t area, std::string name, std::string description = "") {
  file_entry e;
  e.area = area;
  e.name = std::move(name);
  e.description = std::move(description);
  return e;
}

// Turns a list into strings such as "5:NEW", so that a failed comparison prints the whole order at
// once.
std::vector<std::string> names(const EntryList& list) {
  std::vector<std::string> out;
  for (const auto& e : list) out.push_back(std::to_string(e.area) + ":" + e.name);
  return out;
}

// The areas 3, 1, 3 are out of order on purpose: a store that sorted would bring 1 to the front.
TEST(DlStore, AppendsInCreationOrder) {
  EntryList work;
  dl_store(work, entry(3, "A"));
  dl_store(work, entry(1, "B"));
  dl_store(work, entry(3, "C"));
  EXPECT_EQ(names(work), (std::vector<std::string>{"3:A", "1:B", "3:C"}));
}

struct InsertCase {
  const char* what;
  std::vector<std::int16_t> before;
  std::int16_t area;
  std::vector<std::string> after;
};

TEST(DlsStoreMove, OrderedInsertInFrontOfItsArea) {
  const InsertCase cases[] = {
      {"empty list", {}, 4, {"4:NEW"}},
      {"in front of equal areas", {3, 5, 5, 9}, 5, {"3:x", "5:NEW", "5:x", "5:x", "9:x"}},
      {"smaller than all: new head", {3, 5}, 1, {"1:NEW", "3:x", "5:x"}},
      {"greater than all: new tail", {3, 5}, 9, {"3:x", "5:x", "9:NEW"}},
      {"between two areas", {3, 9}, 5, {"3:x", "5:NEW", "9:x"}},
      {"signed compare", {-2, 3}, -5, {"-5:NEW", "-2:x", "3:x"}},
  };
  for (const auto& c : cases) {
    EntryList moved;
    // `before` is appended just as it stands, so a new case has to list its areas in ascending
    // order; dls_store_move finds a place but does not sort.
    for (auto a : c.before) moved.push_back(entry(a, "x"));
    dls_store_move(entry(c.area, "NEW"), moved);
    EXPECT_EQ(names(moved), c.after) << c.what;
  }
}

TEST(DlsStoreMove, FilesMovedToOneAreaStandLastFirst) {
  EntryList moved;
  dls_store_move(entry(9, "OTHER"), moved);
  // Each 7 goes in front of the 7s already there, so FIRST is pushed back twice, while area 9
  // stays behind them all.
  for (const char* n : {"FIRST", "SECOND", "THIRD"}) dls_store_move(entry(7, n), moved);
  EXPECT_EQ(names(moved), (std::vector<std::string>{"7:THIRD", "7:SECOND", "7:FIRST", "9:OTHER"}));
}

TEST(DlsStoreMove, CopiesAreaNameAndDescriptionOnly) {
  EntryList work;
  file_entry e = entry(7, "GAME.ZIP", "A new game, described at length beyond eighty characters of text, all kept");
  e.area_name = "Games";
  e.kill = 1;
  e.move_to = 3;
  // dl_store takes its entry by value, so `e` still holds the description compared further down.
  dl_store(work, e);
  EntryList moved;
  dls_store_move(work.front(), moved);

  ASSERT_EQ(moved.size(), 1u);
  const file_entry& copy = moved.front();
  EXPECT_EQ(copy.area, 7);
  EXPECT_EQ(copy.name, "GAME.ZIP");
  EXPECT_EQ(copy.description, e.description);
  // 3 in the source, 0 here: fields that are not copied keep the defaults of a fresh entry.
  EXPECT_EQ(copy.move_to, 0);
  EXPECT_EQ(copy.kill, 0);
  EXPECT_EQ(copy.area_name, "");
  // The work list keeps its entry as it was.
  ASSERT_EQ(work.size(), 1u);
  EXPECT_EQ(work.front().move_to, 3);
  EXPECT_EQ(work.front().area_name, "Games");
}

TEST(CopyFilename, TakesTheLeadingWord) {
  const struct {
    const char* line;
    const char* name;
  } cases[] = {
      {"GAME.ZIP   12345 06-01-95 A game", "GAME.ZIP"},
      {"README\n", "README"},
      {" GAME.ZIP", ""},
      {"", ""},
      {"TAB\tBEHIND rest", "TAB\tBEHIND"},  // only a space or a line feed ends it
  };
  // A line that starts with a space ends the scan at index 0 and gives an empty name, which
  // is_plain_name then refuses.
  for (const auto& c : cases) EXPECT_EQ(copy_filename(c.line), c.name) << c.line;
}

TEST(IsPlainName, RefusesWhatCouldActOnAnotherFile) {
  // `name` is a std::string because one case has a zero byte inside: as a C string it would end
  // after the A and pass as plain.
  const struct {
    std::string name;
    bool plain;
  } cases[] = {
      {"GAME.ZIP", true},
      {"12345678.ABC", true},    // 12 characters
      {"123456789.ABC", false},  // 13: a cut name would be another file
      {"", false},
      {".", false},
      {"..", false},
      {"..\\FILES.BBS", false},
      {"SUB/GAME.ZIP", false},
      {"C:GAME.ZIP", false},
      {"TWO WORDS", false},
      {"TAB\tNAME", false},
      {std::string("A\0B", 3), false},
      {"...", true},
      {"\x81\x94.ZIP", true},  // code page 437 letters are fine
  };
  for (const auto& c : cases) EXPECT_EQ(is_plain_name(c.name), c.plain) << c.name;
}

}  // namespace
