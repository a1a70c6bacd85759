// SPDX-License-Identifier: GPL-2.0-or-later
#include "tarneler/apply/file_entry.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Sets area, name and description only: move_to and kill stay 0, so the entry asks for neither a
// move nor a deletion.
file_entry entry(std::int16_t area, std::string name, std::string description = "") {
  file_entry e;
  e.area = area;
  e.name = std::move(name);
  e.description = std::move(description);
  return e;
}

// Area and name of each entry as one string, such as 3:A, so that one comparison checks both and
// their order.
std::vector<std::string> names(const EntryList& list) {
  std::vector<std::string> out;
  for (const auto& e : list) out.push_back(std::to_string(e.area) + ":" + e.name);
  return out;
}

TEST(DlStore, AppendsInCreationOrder) {
  EntryList work;
  dl_store(work, entry(3, "A"));
  // An entry of area 1 between two of area 3 would expose a list sorted or grouped by area.
  dl_store(work, entry(1, "B"));
  dl_store(work, entry(3, "C"));
  EXPECT_EQ(names(work), (std::vector<std::string>{"3:A", "1:B", "3:C"}));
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
  for (const auto& c : cases) EXPECT_EQ(copy_filename(c.line), c.name) << c.line;
}

TEST(IsPlainName, RefusesWhatCouldActOnAnotherFile) {
  const struct {
    // A std::string and not a plain pointer, so that the name with a zero byte inside keeps its
    // length of 3; read from a pointer it would end as A, which is a plain name.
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
