// SPDX-License-Identifier: GPL-2.0-or-later
#include "tarneler/adoption/work_index.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "common/text.h"
#include "work_walk.h"

namespace {

// The index folds and hashes a line's head eight bytes at a time: names that
// end in each place of a word and across words, and bytes on both sides of
// the letters, in either case, must be found as the walk finds them.
TEST(WorkIndex, FindsWhatAWalkOfTheWorkListFinds) {
  std::vector<std::string> names;
  for (std::size_t len = 1; len <= 20; ++len) {
    std::string name;
    for (std::size_t i = 0; i < len; ++i) name += char('a' + (i * 7 + len) % 26);
    names.push_back(name);
    if (len > 4) names.push_back(name.substr(0, len - 4) + "." + name.substr(len - 3));  // with an extension
  }
  // The bytes next to the letters, and high bytes that differ as the cases do.
  const std::string edges = {'@', '[', '`', '{', 'A', 'Z', 'a', 'z', '\x80', '\xC1', '\xE1', '\xDA', '\xFA', '\xFF'};
  for (char c : edges) {
    names.push_back(std::string("Q") + c + "x");                  // in the first word
    names.push_back(std::string("QRSTUVWXY") + c + "Z.ZIP");     // in the second
  }
  names.push_back("Twice.Zip");  // twice: the second entry takes the second line
  names.push_back("TWICE.ZIP");

  // Each name in its own case, the other case and with one byte moved by the
  // case difference, followed by each byte that ends a key and by one that does not.
  std::vector<std::string> lines;
  for (const std::string& name : names) {
    std::string other = name, moved = name;
    for (char& c : other) c = (c >= 'a' && c <= 'z') ? char(c - 32) : (c >= 'A' && c <= 'Z') ? char(c + 32) : c;
    moved[name.size() / 2] = char(moved[name.size() / 2] ^ 0x20);
    for (const std::string& head : {name, other, moved, name.substr(0, name.size() - 1), name + "x"})
      for (std::string_view tail : {"", " 1234 01-02-95 Text\n", "\tText\n", "\n", ".ZIP 1234\n", "x 1234\n",
                                    "\x01 1234\n", "\x1F\n", "!\n"})  // control bytes and '!' end no key
        lines.push_back(head + std::string(tail));
  }

  for (bool noext : {false, true}) {
    SCOPED_TRACE(noext ? "without extensions" : "with extensions");
    EntryList work, walked;
    for (const std::string& n : names) {
      file_entry e;
      e.name = n;
      work.push_back(e);
      walked.push_back(e);
    }
    WorkIndex index(work, noext);
    // Every line against the entries all still waiting,
    for (const std::string& line : lines)
      ASSERT_EQ(ordinal(work, index.match(line)), ordinal(walked, plain_walk(walked, line, noext)))
          << "line '" << line << "'";
    // then each taking its entry's description, so that the next line of the key goes on.
    std::size_t found = 0;
    for (const std::string& line : lines) {
      file_entry* got = index.match(line);
      file_entry* want = plain_walk(walked, line, noext);
      ASSERT_EQ(ordinal(work, got), ordinal(walked, want)) << "line '" << line << "'";
      if (got) {
        got->found = want->found = true;  // adopted: the next line of the key goes on
        ++found;
      }
    }
    EXPECT_GT(found, names.size() / 2);  // the lines do find entries, or the comparison would say little
  }
}

}  // namespace

namespace {

// In an area of long names a line spelled as one of two names that differ
// only in case is that name's; in a DOS area the first of them takes it, as
// before. A name with a blank is found as a list writes it, in quotes.
TEST(WorkIndex, InALongNameAreaTheSpellingDecidesFirst) {
  AreaTable areas;
  areas.set(1, "/srv/files/one");
  areas.set(2, "C:\\FILES\\TWO");
  EntryList work;
  for (const auto& [area, name] : std::vector<std::pair<int, std::string>>{
           {1, "Readme.txt"}, {1, "README.TXT"}, {2, "FOO.ZIP"}, {2, "foo.zip"}, {1, "my file.zip"}}) {
    file_entry& e = work.emplace_back();
    e.area = std::int16_t(area);
    e.name = name;
  }
  WorkIndex index(work, false, &areas);
  auto name_of = [&](std::string_view line) {
    file_entry* e = index.match(line);
    return e ? std::to_string(e->area) + ":" + e->name : std::string("none");
  };
  EXPECT_EQ(name_of("README.TXT   x"), "1:README.TXT");
  EXPECT_EQ(name_of("readme.txt   x"), "1:Readme.txt");
  EXPECT_EQ(name_of("foo.zip      x"), "2:FOO.ZIP");
  EXPECT_EQ(name_of("\"MY FILE.ZIP\" x"), "1:my file.zip");
  EXPECT_EQ(name_of("my file.zip  x"), "none");
  WorkIndex without(work, false);
  EXPECT_EQ(without.match("README.TXT   x")->name, "Readme.txt");
}

}  // namespace
