// SPDX-License-Identifier: GPL-2.0-or-later
#include "tarneler/adoption/foreign_list.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>

#include "read_fault.h"
#include "recorded_outcomes.h"
#include "tarneler/outcome_console.h"
#include "area_box.h"
#include "captured_console.h"
#include "common/console.h"
#include "common/fatal.h"
#include "common/text.h"
#include "foreign_list_support.h"
#include "test_support.h"

namespace {

// The driver's words for what the search tells, for the tests that look at the console.
OutcomeSink& said() {
  // The object is built on the first call and then shared by every test that passes said(), so the
  // returned reference stays valid after the call.
  static ConsoleOutcomes console;
  return console;
}

// A file line as board software lists it: name, size and date, and the
// description from column 31.
std::string fline(const std::string& name, const std::string& description) {
  std::string line = name;
  // The name is padded to 14 characters and the fixed text behind it has 17, so a name of up to 14
  // puts the description at offset 31 (14 + 17). The max() keeps resize() from cutting a longer
  // name; its description then starts further right.
  line.resize(std::max<std::size_t>(line.size(), 14), ' ');
  line += " 12345 01-02-95  ";
  line.resize(std::max<std::size_t>(line.size(), 31), ' ');
  return line + description + "\n";
}

// A box of one cell, as some lists draw it, with a blank line before and behind.
constexpr BoxShape kBoxShape{16, 0};
const std::string kTop = box_top(kBoxShape) + "\n";
const std::string kBottom = box_bottom(kBoxShape) + "\n";
std::string box(int area) { return "\n" + box(area, "Files", kBoxShape) + "\n"; }

// Gives the entries in the order listed, which the tests rely on: when several entries could take
// a line, the first in the work list without a description gets it. Only area and name are set;
// the found mark and the description keep their defaults.
EntryList work_of(const std::vector<std::pair<int, std::string>>& entries) {
  EntryList work;
  for (const auto& [area, name] : entries) {
    file_entry e;
    e.area = std::int16_t(area);
    e.name = name;
    work.push_back(e);
  }
  return work;
}

// The views point into the strings of `v`, so `v` must outlive each use of the result. Callers
// pass a local vector or a member of the case table, not a temporary they keep views of.
std::vector<std::string_view> views(const std::vector<std::string>& v) { return {v.begin(), v.end()}; }

// ------------------------------------------------------------ the search

struct SearchCase {
  const char* title;
  std::vector<std::pair<int, std::string>> entries;
  std::vector<std::optional<std::string>> lists;  // nothing = the list does not exist
  // What adopt_from_lists must return: the adoptions over all lists, not the entries given or the
  // lines matched.
  std::uint64_t adopted;
  // One value for each entry, in the order of `entries`. Nothing means that the found mark must be
  // unset and the description still empty.
  std::vector<std::optional<std::string>> descriptions;  // per entry; nothing = no found mark
  // This member and those below have defaults, so a case that doesn't need them ends after its
  // descriptions.
  bool noext = false;
  std::vector<std::string> pack = {};
  std::vector<std::string> console_has = {};    // "%1" stands for the path of list 1, ...
  std::vector<std::string> console_lacks = {};
};

// The values go by position, so a case that checks the console spells out noext and pack first
// (false, {}). Where fline does not fit, the lines are padded by hand to offset 31: "PROG.C\t" and
// 24 blanks are 7 + 24, "B.ZIP\t" and 25 blanks are 6 + 25. In the CR case substr(5) takes the
// name off fline's result, so that the two CR bytes stand between name and padding and the column
// is right only once they are dropped.
const std::vector<SearchCase> kSearchCases = {
    {"a download counter and the blank behind it are passed over",
     {{1, "DISKED.ARJ"}},
     {fline("DISKED.ARJ", "[12] Disk editor for DOS")},
     1,
     {"Disk editor for DOS"}},
    {"a counter of three digits, and a '[' that starts no counter",
     {{1, "A.ZIP"}, {1, "B.ZIP"}},
     {fline("A.ZIP", "[123]Packed") + fline("B.ZIP", "[1234] Wide")},
     2,
     {"Packed", "[1234] Wide"}},
    {"names compare without regard to the case of a-z only",
     {{1, "NEWGAME.ZIP"}, {1, "\x90T\x90.ZIP"}},
     {fline("newgame.zip", "A new game") + fline("\x82t\x82.zip", "other bytes") +
      fline("\x90t\x90.zip", "The summer")},
     2,
     {"A new game", "The summer"}},
    {"an adopt comment in any case is not adopted, and the line goes to no further entry",
     {{1, "GAME.ZIP"}, {2, "GAME.ZIP"}},
     {fline("GAME.ZIP", "no DESCRIPTION yet") + fline("GAME.ZIP", "[3] No Description")},
     0,
     {std::nullopt, std::nullopt}},
    {"the same name in two areas: each line goes to the first entry still without a description",
     {{1, "GAME.ZIP"}, {2, "GAME.ZIP"}, {3, "GAME.ZIP"}},
     {fline("GAME.ZIP", "First words") + fline("game.zip", "Second words"), fline("GAME.ZIP", "Later words")},
     3,
     {"First words", "Second words", "Later words"},
     false,
     {},
     {"\nSearching in list %2\n"}},
    {"a file described twice in one list keeps the first; the next list is still searched",
     {{1, "ONE.ZIP"}, {1, "TWO.ZIP"}},
     {fline("ONE.ZIP", "Old text") + fline("ONE.ZIP", "New text"), fline("TWO.ZIP", "From two")},
     2,
     {"Old text", "From two"},
     false,
     {},
     {"\nSearching in list %2\n"}},
    {"the search ends after the list that describes every entry",
     {{1, "ONE.ZIP"}, {1, "TWO.ZIP"}},
     {fline("TWO.ZIP", "Two") + fline("ONE.ZIP", "One"), fline("ONE.ZIP", "Never read")},
     2,
     {"One", "Two"},
     false,
     {},
     {},
     {"%2"}},
    {"an entry that has its description passes the line on, past an adopt comment to a later entry",
     {{1, "GAME.ZIP"}, {2, "GAME.ZIP"}},
     {fline("GAME.ZIP", "Taken") + fline("GAME.ZIP", "No description") + fline("GAME.ZIP", "Area two")},
     2,
     {"Taken", "Area two"}},
    {"names are told apart: FOO is not FOOBAR.ZIP, PROG.C not PROG.COM",
     {{1, "FOO"}, {1, "PROG.C"}},
     {fline("FOOBAR.ZIP", "Foobar") + fline("PROG.COM", "A program") + fline("FOO", "Foo itself") +
      "PROG.C\t" + std::string(24, ' ') + "C source\n"},
     2,
     {"Foo itself", "C source"}},
    {"a name ends at a blank, a tab or the end of the line",
     {{1, "A.ZIP"}, {1, "B.ZIP"}, {1, "C.ZIP"}},
     {fline("A.ZIP", "Blank") + "B.ZIP\t" + std::string(25, ' ') + "Tab\n" + "C.ZIP", fline("C.ZIP", "From two")},
     3,
     {"Blank", "Tab", "From two"}},
    {"a line shorter than 32 characters has no description: it is no line, the next list is searched",
     {{1, "SHORT.ZIP"}},
     {"SHORT.ZIP   100 01-01-95  x\n", fline("SHORT.ZIP", "Long enough")},
     1,
     {"Long enough"},
     false,
     {},
     {"\nSearching in list %2\n"}},
    {"descriptions at column 33: a placeholder there is none, a text is taken without the blanks before it",
     {{1, "A.ZIP"}, {1, "B.ZIP"}, {1, "C.ZIP"}},
     {fline("A.ZIP", "  No description available") + fline("B.ZIP", "  Disk editor") +
          fline("C.ZIP", "  [12]  no description"),
      fline("A.ZIP", "  Real A") + fline("C.ZIP", "  [3] Real C")},
     3,
     {"Real A", "Disk editor", "Real C"}},
    {"only blanks, or only control bytes, after the date: no line, the next list is searched",
     {{1, "E.ZIP"}, {1, "F.ZIP"}, {1, "G.ZIP"}, {1, "H.ZIP"}},
     {fline("E.ZIP", "          ") + fline("F.ZIP", "\x1B[1m \x07\t") + fline("G.ZIP", "[5]   ") +
          fline("H.ZIP", "\x1B[0m  Behind its colour"),
      fline("E.ZIP", "Eee") + fline("F.ZIP", "Eff") + fline("G.ZIP", "Gee")},
     4,
     {"Eee", "Eff", "Gee", "Behind its colour"}},
    {"'#' and double-line box lines are never matched, '-' lines are",
     {{1, "#NOTE"}, {1, "\xC9X"}, {1, "\xC8X"}, {1, "-DASH"}},
     {fline("#NOTE", "comment") + fline("\xC9X", "box") + fline("\xC8X", "box") + fline("-DASH", "Dash")},
     1,
     {std::nullopt, std::nullopt, std::nullopt, "Dash"}},
    {"lines that begin with a blank or with an area box are passed over",
     {{1, "FOO.ZIP"}},
     {" FOO.ZIP  x\n" + kTop + "\xBA" "FOO.ZIP\n" + kBottom + "\n" + fline("FOO.ZIP", "Found")},
     1,
     {"Found"}},
    {"a line for a name whose entries all have a description is taken by none and not counted",
     {{1, "FOO.ZIP"}, {1, "BAR.ZIP"}, {1, "BAZ.ZIP"}},
     {fline("FOO.ZIP", "first") + fline("FOO.ZIP", "second"), fline("FOO.ZIP", "third")},
     1,
     {"first", std::nullopt, std::nullopt},
     false,
     {},
     {" Found 1"},
     {" Found 2"}},
    {"a missing second list of three: its messages, and the third is searched",
     {{1, "A.ZIP"}, {1, "B.ZIP"}},
     {fline("A.ZIP", "From one"), std::nullopt, fline("B.ZIP", "From three")},
     2,
     {"From one", "From three"},
     false,
     {},
     {"\nCannot open %2: " + std::string(std::strerror(ENOENT)) + "\nTrying next if available\nSearching in list %3\n"}},
    {"the line count runs on over all lists",
     {{1, "A.ZIP"}, {1, "B.ZIP"}},
     {"x\ny\n", "z\n" + fline("B.ZIP", "b")},
     1,
     {std::nullopt, "b"},
     false,
     {},
     {"\rLine 1   \rLine 2   \nSearching in list %2\n\rLine 3   \rLine 4    Found 1"}},
    {"a Ctrl-Z ends a list; CR bytes are dropped",
     {{1, "A.ZIP"}, {1, "B.ZIP"}},
     {"A.ZIP\r\r" + fline("A.ZIP", "Seen").substr(5) + "\x1A" + fline("B.ZIP", "Never seen")},
     1,
     {"Seen", std::nullopt}},
    {"an empty list and binary bytes find nothing and do no harm",
     {{1, "A.ZIP"}},
     {"", std::string("\x00\x01\xFF\n\xFE\x00.ZIP\n\x00", 12)},
     0,
     {std::nullopt}},
    {"-NOEXT: FOO.ZIP takes FOO.ARJ's description; FOO.LZH is skipped",
     {{1, "FOO.ZIP"}},
     {fline("FOO.LZH", "Not this") + fline("FOO.ARJ", "Archived foo")},
     1,
     {"Archived foo"},
     true,
     {"ARJ", "ZIP"}},
    {"-NOEXT without extensions skips every line",
     {{1, "FOO.ZIP"}},
     {fline("FOO.ZIP", "Same name")},
     0,
     {std::nullopt},
     true},
    {"-NOEXT tells names apart: FOO is not FOOBAR",
     {{1, "FOO.ZIP"}, {1, "README"}},
     {fline("FOOBAR.ZIP", "Not foo") + fline("README", "see NOTES.TXT") + fline("FOO.zip", "Foo")},
     2,
     {"Foo", "see NOTES.TXT"},
     true,
     {"zi", "TXT"}},
    {"one line can fit keys of two lengths: the entry first in the work list takes it",
     {{1, "FOO\tX"}, {1, "FOO"}},
     {fline("FOO\tX", "Tabbed")},
     1,
     {"Tabbed", std::nullopt}},
    {"... and the other way round",
     {{1, "FOO"}, {1, "FOO\tX"}},
     {fline("FOO\tX", "Tabbed")},
     1,
     {"Tabbed", std::nullopt}},
};

// GoogleTest finds this by argument-dependent lookup and prints the case's title when a test
// fails, instead of the bytes of the struct.
void PrintTo(const SearchCase& c, std::ostream* os) { *os << c.title; }

// Holds no state of its own; each case gets its directory, lists and work list inside the test
// body.
class Search : public testing::TestWithParam<SearchCase> {};

TEST_P(Search, AdoptsAsTheListsSay) {
  const SearchCase& c = GetParam();
  TempDir dir;
  std::vector<std::string> lists;
  for (std::size_t i = 0; i < c.lists.size(); ++i) {
    // The path is added even when the list is not written below. A missing list is thus still
    // handed to the search, and "%3" keeps meaning the third list.
    lists.push_back(dir / format("LIST%zu.LST", i + 1));
    if (c.lists[i]) write_file(lists.back(), dos(*c.lists[i]));
  }
  EntryList work = work_of(c.entries);
  ForeignSearch search;
  search.adopt = {"No description", "Description missing"};
  search.pack = views(c.pack);
  search.noext = c.noext;

  CapturedConsole console;
  // The number of entries is passed as `found`, so the search ends after the list that describes
  // the last of them. The capture has to exist before this call, as the messages are checked
  // further down.
  EXPECT_EQ(adopt_from_lists(views(lists), search, work, work.size(), nullptr, said()), c.adopted);

  std::size_t i = 0;
  for (const file_entry& e : work) {
    SCOPED_TRACE(e.name);
    // at() throws when a case gives fewer descriptions than entries, so a wrong table shows up as
    // a failure and not as a read past the end.
    const auto& want = c.descriptions.at(i++);
    EXPECT_EQ(e.found, want.has_value());
    EXPECT_EQ(e.kill, 0) << "an adoption is never a deletion";
    EXPECT_EQ(e.description, want.value_or(""));
  }
  // Puts the shown paths in place of the marks. It goes from the highest number down, so that with
  // ten lists "%10" would not be taken for "%1" and a "0". Each replacement is followed by a
  // search from the start of the text, which ends only because the paths do not contain the marks.
  auto expand = [&](std::string text) {
    for (std::size_t n = lists.size(); n >= 1; --n) {
      std::string mark = format("%%%zu", n);
      for (std::size_t at; (at = text.find(mark)) != std::string::npos;)
        text.replace(at, mark.size(), shown_path(lists[n - 1]));
    }
    return text;
  };
  for (const auto& text : c.console_has) EXPECT_NE(console.out().find(expand(text)), std::string::npos) << expand(text);
  // A path that must not appear proves more than the adoption count: the list was not even named
  // as being searched.
  for (const auto& text : c.console_lacks) EXPECT_EQ(console.out().find(expand(text)), std::string::npos) << expand(text);
}

// Titles hold blanks and punctuation, which GoogleTest does not allow in test names, so a case is
// named by its position. A case put in the middle renumbers those behind it.
INSTANTIATE_TEST_SUITE_P(ForeignList, Search, testing::ValuesIn(kSearchCases),
                         [](const testing::TestParamInfo<SearchCase>& info) { return format("case%zu", info.index); });

// A long line is one line, however long: its tail never passes for a file line.
TEST(ForeignList, LongLinesAreReadWhole) {
  // 31 columns and 68 characters make 99, so once the line end is popped REST.ZIP starts at offset
  // 99. A reader that took the line in pieces of 99 characters would see a proper file line there.
  std::string line = fline("LONG.ZIP", std::string(68, 'd'));
  line.pop_back();
  line += fline("REST.ZIP", "from the rest");
  line.pop_back();
  line += std::string(3900, 'x') + "\n";  // more than any piece, less than the longest description
  // 120 characters, the tail from column 99 begins with a reported name.
  std::string bar = fline("FOO.ZIP", std::string(99 - 31, 'f'));
  bar.pop_back();
  bar += "BAR.ZIP and more text\n";
  TempDir dir;
  write_file(dir / "L.LST", dos(line + bar));
  EntryList work = work_of({{1, "LONG.ZIP"}, {1, "REST.ZIP"}, {1, "BAR.ZIP"}});
  CapturedConsole console;
  // The path is a temporary string that the view points into; it lives until the end of this full
  // expression, which is long enough for the call. Three adoptions are asked for and one is made,
  // so the list is read to its end.
  EXPECT_EQ(adopt_from_lists({dir / "L.LST"}, {}, work, 3, nullptr, said()), 1u);
  // The expected text is all behind offset 31 without the line end. The line has 99 + 44 + 3900 +
  // 1 = 4044 characters, which leaves 4012, below the 4096 at which a description is cut.
  EXPECT_TRUE(work.front().description == line.substr(31, line.size() - 32));
  for (auto e = std::next(work.begin()); e != work.end(); ++e) {
    EXPECT_FALSE(e->found) << e->name;
    EXPECT_EQ(e->description, "") << e->name;
  }
  // Both long lines together count as two. A third line would mean that a tail had been counted as
  // a line of its own.
  EXPECT_NE(console.out().find("\rLine 2"), std::string::npos);
  EXPECT_EQ(console.out().find("\rLine 3"), std::string::npos);
}

// A long line of the report is one line too: its tail is no entry.
TEST(ForeignList, LongReportLinesAreReadWhole) {
  std::string line = fline("LONG.ZIP", "No description");
  line.pop_back();
  // The line has 45 characters by now, 31 and the 14 of "No description", so 209 blanks bring it
  // to 254 and TAIL.ZIP starts there. Read in pieces of that length, the report would seem to list
  // a second file.
  line += std::string(254 - line.size(), ' ') + "TAIL.ZIP and more\n";
  TempDir dir;
  write_file(dir / "UNDESC.TXT", dos(box(1) + line));
  EntryList work;
  CapturedConsole console;
  EXPECT_EQ(search_tarnel_list(dir / "UNDESC.TXT", work, AreaTable(), said()).found, 1u);
  ASSERT_EQ(work.size(), 1u);
  EXPECT_EQ(work.front().name, "LONG.ZIP");
}

std::size_t count_of(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  // The search goes on one character behind each hit, so overlapping occurrences are counted too.
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// "word word ... word" of `n` words.
std::string words(std::size_t n) {
  std::string text;
  for (std::size_t i = 0; i < n; ++i) text += i ? " word" : "word";
  return text;
}

// A line of 150 KB is read up to 64 KB and named once; the line behind it is
// read as always; the description is cut at a word to what a board takes.
TEST(ForeignList, ALineLongerThanTheLongestIsCutThereAndNamedOnce) {
  const std::string long_description = words(30000);  // 150 KB
  TempDir dir;
  write_file(dir / "L.LST", dos(fline("LONG.ZIP", long_description) + fline("OTHER.ZIP", long_description) +
                                fline("NEXT.ZIP", "Next file")));
  EntryList work = work_of({{3, "LONG.ZIP"}, {4, "NEXT.ZIP"}});
  CapturedConsole console;
  EXPECT_EQ(adopt_from_lists({dir / "L.LST"}, {}, work, 2, nullptr, said()), 2u);
  // 819 words of five characters but the last blank: 4094, the most within 4096.
  EXPECT_EQ(work.front().description, words(819));
  EXPECT_EQ(work.back().description, "Next file");
  const std::string list = shown_path(dir / "L.LST");
  EXPECT_EQ(count_of(console.out(), "longer than 64 KB"), 1u) << console.out();
  EXPECT_NE(console.out().find("\nLine 1 of " + list + " is longer than 64 KB - cut there, its rest passed over\n"),
            std::string::npos);
  EXPECT_NE(console.out().find("\nDescription of LONG.ZIP in area 3 from " + list +
                               " is longer than 4096 characters - cut at a word\n"),
            std::string::npos)
      << console.out();
  EXPECT_EQ(count_of(console.out(), "cut at a word"), 1u);
}

// Under a continuation form each line of the description is cut so, and the
// entry's cut is said once.
TEST(ForeignList, EachContinuationLineIsCutAndTheEntrySaidOnce) {
  TempDir dir;
  // The texts have 4999, 4999, 9999 and 5 characters. The first three are over the 4096 of a
  // description but far below the 64 KB of a line, so only the cut at a word is at work here.
  write_file(dir / "L.LST", dos(fline("LONG.ZIP", words(1000)) + "  | " + words(1000) + "\n  | " + words(2000) +
                                "\n  | short\n"));
  EntryList work = work_of({{2, "LONG.ZIP"}});
  ForeignSearch search;
  // The list has its '|' behind two blanks; the adopted lines must come out in this form, with the
  // mark at column 31.
  search.form = ContinuationForm{31, '|'};
  CapturedConsole console;
  EXPECT_EQ(adopt_from_lists({dir / "L.LST"}, search, work, 1, nullptr, said()), 1u);
  const file_entry& e = work.front();
  EXPECT_EQ(e.description, words(819));
  ASSERT_EQ(e.further.size(), 3u);
  const std::string lead = std::string(31, ' ') + "| ";
  // The limit holds for the text alone. With the 33 characters of the lead the line has 33 + 4094
  // = 4127 characters before its end and still keeps all 819 words.
  EXPECT_EQ(e.further[0], lead + words(819) + "\n");
  EXPECT_EQ(e.further[1], lead + words(819) + "\n");
  EXPECT_EQ(e.further[2], lead + "short\n");
  EXPECT_EQ(count_of(console.out(), "cut at a word"), 1u) << console.out();
}

// Sparse lists of 64 MB without a line end: each is read through, holding
// no more than the longest line, and named.
TEST(ForeignList, ListsWithoutLineEndsAreReadWithinTheLongestLine) {
  TempDir dir;
  std::vector<std::string> lists;
  for (int i = 0; i < 3; ++i) {
    lists.push_back(dir / format("SPARSE%d.LST", i));
    std::string line = fline("A.ZIP", "No description");
    line.pop_back();  // the zero bytes behind it are the rest of its line
    write_file(lists.back(), line);
    // truncate() lengthens the file to 67,108,864 bytes, and the added part reads as zero bytes
    // without taking up that space on most file systems. As there is no newline, the whole file is
    // one line.
    ASSERT_EQ(truncate(lists.back().c_str(), 64 << 20), 0);
  }
  EntryList work = work_of({{1, "A.ZIP"}});
  ForeignSearch search;
  // The placeholder keeps A.ZIP without a description in each list. If the first list's text were
  // adopted, the search would end there and the other two would never be read.
  search.adopt = {"No description"};
  CapturedConsole console;
  EXPECT_EQ(adopt_from_lists(views(lists), search, work, 1, nullptr, said()), 0u);
  // The number in this message counts within its own list, so it is 1 for all three, while the
  // running "\rLine" count goes on from list to list.
  for (const std::string& list : lists)
    EXPECT_NE(console.out().find("\nLine 1 of " + shown_path(list) + " is longer than 64 KB"), std::string::npos);
}

// A report line of 100 KB is named as well; its entry is still made.
TEST(ForeignList, AReportLineLongerThanTheLongestIsNamed) {
  std::string line = fline("LONG.ZIP", "No description " + std::string(100 << 10, 'x'));
  TempDir dir;
  write_file(dir / "UNDESC.TXT", dos(box(1) + line + fline("NEXT.ZIP", "No description")));
  EntryList work;
  CapturedConsole console;
  EXPECT_EQ(search_tarnel_list(dir / "UNDESC.TXT", work, AreaTable(), said()).found, 2u);
  ASSERT_EQ(work.size(), 2u);
  EXPECT_EQ(work.front().name, "LONG.ZIP");
  EXPECT_EQ(work.back().name, "NEXT.ZIP");
  EXPECT_NE(console.out().find("\nLine 6 of " + shown_path(dir / "UNDESC.TXT") + " is longer than 64 KB"),
            std::string::npos)
      << console.out();
}

// What the search of the lists tells comes back as records, in order: a
// list that is no file named for what it is, one missing with its error,
// the lists searched and a description cut once.
TEST(ForeignList, TheListsSearchedGiveTheirRecords) {
  TempDir dir;
  // Nothing writes to this FIFO, so an ordinary open for reading would wait for ever. That the
  // test ends at all shows that the search did not wait.
  ASSERT_EQ(mkfifo((dir / "FIFO.LST").c_str(), 0600), 0);
  // The first word alone has 5000 characters, so there is no blank within the first 4096 to cut
  // at. The cut is reported all the same, with a count of 4096.
  write_file(dir / "GOOD.LST", dos(fline("A.ZIP", std::string(5000, 'x') + " y")));
  EntryList work = work_of({{1, "A.ZIP"}});
  RecordedOutcomes outcomes;
  CapturedConsole console;
  EXPECT_EQ(adopt_from_lists({dir / "FIFO.LST", dir / "NONE.LST", dir / "GOOD.LST"}, {}, work, 1, nullptr, outcomes),
            1u);
  // The whole vectors are compared, so a record too many or in another order fails as well. The
  // FIFO carries a reason and no error number, the missing list an ENOENT and no reason.
  const std::vector<OutcomeRecord> want = {
      {.kind = OutcomeKind::ListNotOpened, .reason = OutcomeReason::IsFifo, .path = shown_path(dir / "FIFO.LST")},
      {.kind = OutcomeKind::ListNotOpened, .path = shown_path(dir / "NONE.LST"), .error = ENOENT},
      {.kind = OutcomeKind::SearchingList, .path = shown_path(dir / "GOOD.LST")},
      {.kind = OutcomeKind::ListDescriptionCut, .area = 1, .name = "A.ZIP", .path = shown_path(dir / "GOOD.LST"),
       .count = 4096},
  };
  EXPECT_EQ(outcomes.records, want);
}

// A report's line that names no file of the board is passed over with a record.
TEST(ForeignList, AReportsLinesPassedOverGiveTheirRecords) {
  TempDir dir;
  // A.ZIP stands under area 3 and becomes an entry without a record of its own. B.ZIP stands under
  // 201, beyond the highest area of the default table, and gives a record but no entry, hence a
  // count of 1.
  write_file(dir / "UNDESC.TXT", dos(box(3) + fline("A.ZIP", "No description") + box(201) +
                                     fline("B.ZIP", "No description")));
  EntryList work;
  RecordedOutcomes outcomes;
  CapturedConsole console;
  EXPECT_EQ(search_tarnel_list(dir / "UNDESC.TXT", work, AreaTable(), outcomes).found, 1u);
  EXPECT_EQ(outcomes.records,
            (std::vector<OutcomeRecord>{{.kind = OutcomeKind::ReportOpened, .path = shown_path(dir / "UNDESC.TXT")},
                                        {.kind = OutcomeKind::ReportAreaSkipped, .area = 201, .name = "B.ZIP"}}));
}

// A FIFO would block the run, /dev/zero never end: each is named for what it is.
TEST(ForeignList, AFifoAndADeviceAreNamedForWhatTheyAre) {
  TempDir dir;
  ASSERT_EQ(mkfifo((dir / "FIFO.LST").c_str(), 0600), 0);
  write_file(dir / "GOOD.LST", dos(fline("A.ZIP", "Good")));
  EntryList work = work_of({{1, "A.ZIP"}});
  CapturedConsole console;
  // The two bad lists come first, so the one adoption can only come from GOOD.LST and shows that
  // the search went on past both.
  EXPECT_EQ(adopt_from_lists({dir / "FIFO.LST", "/dev/zero", dir / "GOOD.LST"}, {}, work, 1, nullptr, said()), 1u);
  EXPECT_NE(console.out().find("\nCannot open " + shown_path(dir / "FIFO.LST") +
                               ": is a FIFO, not a list\nTrying next if available"),
            std::string::npos)
      << console.out();
  EXPECT_NE(console.out().find("\nCannot open /dev/zero: is a device, not a list\nTrying next if available"),
            std::string::npos)
      << console.out();
}

TEST(ForeignList, AFifoOrADeviceAsTheReportFileIsNamedForWhatItIs) {
  TempDir dir;
  ASSERT_EQ(mkfifo((dir / "UNDESC.TXT").c_str(), 0600), 0);
  for (const std::string& report : {dir / "UNDESC.TXT", std::string("/dev/zero")}) {
    EntryList work;
    // No error number is given: no system call is said to have failed here, and the kind in
    // opened_as tells why the report was refused.
    Stop want{StopReason::ReportNotOpened, shown_path(report)};
    want.opened_as = report == "/dev/zero" ? host::TextReader::Kind::Device : host::TextReader::Kind::Fifo;
    EXPECT_EQ(search_tarnel_list(report, work, AreaTable(), said()).stop, want);
  }
}

TEST(ForeignList, ADirectoryIsAListThatCannotBeOpened) {
  TempDir dir;
  // On POSIX systems a directory can be opened for reading and only the read gives EISDIR. The
  // list must nevertheless be reported as one that cannot be opened, with that error.
  make_dirs(dir / "DIR.LST");
  write_file(dir / "GOOD.LST", dos(fline("A.ZIP", "Good")));
  EntryList work = work_of({{1, "A.ZIP"}});
  CapturedConsole console;
  EXPECT_EQ(adopt_from_lists({dir / "DIR.LST", dir / "GOOD.LST"}, {}, work, 1, nullptr, said()), 1u);
  EXPECT_NE(console.out().find("\nCannot open " + shown_path(dir / "DIR.LST") + ": " + std::strerror(EISDIR) +
                               "\nTrying next if available"),
            std::string::npos);
}

TEST(ForeignList, TheAdoptionCountDoesNotWrapAround) {
  // 70,000 entries of one name, each taking the next line of its name.
  TempDir dir;
  std::string list;
  for (int i = 0; i < 70000; ++i) list += fline("SAME.ZIP", format("Take %d", i));
  write_file(dir / "L.LST", dos(list));
  // 70,000 is more than 16 bits hold; a counter of that width would end at 70,000 - 65,536 = 4464.
  EntryList work = work_of(std::vector<std::pair<int, std::string>>(70000, {1, "SAME.ZIP"}));
  CapturedConsole console;
  EXPECT_EQ(adopt_from_lists({dir / "L.LST"}, {}, work, work.size(), nullptr, said()), 70000u);
  // Line i goes to entry i: each adoption sets the found mark, and the next line of the name
  // passes on to the entry behind. The first and the last entry together show that none was
  // skipped.
  EXPECT_EQ(work.front().description, "Take 0");
  EXPECT_EQ(work.back().description, "Take 69999");
  EXPECT_NE(console.out().find(" Found 70000"), std::string::npos);
}

TEST(ForeignList, ExtensionsAndAdoptComments) {
  // "ZIP" and "a" are in different cases to show that the comparison ignores it: ".zip" passes by
  // the first, ".ARJ" by the second, for which one character is enough.
  const std::vector<std::string_view> pack = {"ZIP", "a", ""};
  EXPECT_TRUE(is_extension_allowed("FOO.zip  1", pack));
  EXPECT_TRUE(is_extension_allowed("FOO.ARJ  1", pack));      // compared over the extension's length
  EXPECT_TRUE(is_extension_allowed("README  see v1.ZIP", pack));  // the line's first '.'
  EXPECT_FALSE(is_extension_allowed("FOO.LZH  file.zip", pack));
  EXPECT_FALSE(is_extension_allowed("FOO  nothing", pack));
  // Without extensions nothing passes, not even a proper archive name. This is why -NOEXT with an
  // empty list adopts nothing.
  EXPECT_FALSE(is_extension_allowed("FOO.ZIP", {}));

  const std::vector<std::string_view> adopt = {"No desc", "Missing", "", "No des"};
  EXPECT_FALSE(is_really_describe("NO DESCRIPTION", adopt));
  EXPECT_FALSE(is_really_describe("missing file", adopt));
  EXPECT_TRUE(is_really_describe("No des", adopt));
  // Nothing to show is no description, and a placeholder is one where its text begins.
  for (std::string_view none : {"", "   ", "\t ", "  NO DESC yet", " \t missing"})
    EXPECT_FALSE(is_really_describe(none, adopt)) << none;
  EXPECT_TRUE(is_really_describe("No desc", {}));
}

TEST(ForeignList, EntriesWithoutFoundMarkAreDropped) {
  EntryList work = work_of({{1, "A"}, {1, "B"}, {2, "C"}, {3, "D"}, {3, "E"}});
  // The marks go by position, one for each of the five entries, so B and D are to stay.
  bool mark[] = {false, true, false, true, false};
  int i = 0;
  for (file_entry& e : work) e.found = mark[i++];
  // Gives the first entry without found mark, or end() when there is none, as the check after the
  // deletion shows.
  EXPECT_EQ(find_nonsens(work)->name, "A");
  delete_nonsens(work);
  ASSERT_EQ(work.size(), 2u);
  EXPECT_EQ(work.front().name, "B");
  EXPECT_EQ(work.back().name, "D");
  EXPECT_EQ(find_nonsens(work), work.end());
  // Entries are dropped from the work list only; the kill mark, which stands for a deletion, must
  // not be set on those that stay.
  for (const file_entry& e : work) EXPECT_EQ(e.kill, 0);
}

// ------------------------------------------------------------ the report file

TEST(ForeignList, ReportFileBecomesTheWorkList) {
  TempDir dir;
  // Four lines become entries. ORPHAN.ZIP comes before any box and so counts as area 0; the
  // indented and the blank line go without a word. NINECHARS.ZIP has 9 + 4 = 13 characters and is
  // too long, TWELVE12.ZIP has 8 + 4 = 12 and just fits. It also shows that a name alone on its
  // line is enough for an entry.
  std::string report = "ORPHAN.ZIP    1 01-02-95  before any box\n" + box(12) + fline("NEWGAME.ZIP", "No description") +
                       " indented line\n" + "\n" + "VERYLONGNAME.ZIP 1 01-02-95 x\n" + "-------------\n" +
                       fline("-DASH", "taken") + box(201) + fline("HIGH.ZIP", "x") + box(-1) +
                       fline("LOW.ZIP", "x") + box(7) + fline("TOOL.ZIP", "x") + "NINECHARS.ZIP\n" +
                       "TWELVE12.ZIP\n";
  write_file(dir / "UNDESC.TXT", dos(report));
  EntryList work;
  CapturedConsole console;
  // The file was written as UNDESC.TXT and is asked for in small letters, so the name has to be
  // found without regard to case.
  EXPECT_EQ(search_tarnel_list(dir / "undesc.txt", work, AreaTable(), said()).found, 4u);

  std::vector<std::pair<int, std::string>> got;
  for (const file_entry& e : work) {
    got.emplace_back(e.area, e.name);
    EXPECT_EQ(e.kill, 0);
    EXPECT_FALSE(e.found);
    EXPECT_EQ(e.move_to, 0);
    EXPECT_EQ(e.description, "");
  }
  EXPECT_EQ(got, (std::vector<std::pair<int, std::string>>{
                     {12, "NEWGAME.ZIP"}, {12, "-DASH"}, {7, "TOOL.ZIP"}, {7, "TWELVE12.ZIP"}}));
  const std::string& out = console.out();
  EXPECT_EQ(out.substr(0, 1), "\n");
  for (const char* text : {"\nSkipping ORPHAN.ZIP - area 0 does not exist\n",
                           "\nSkipping VERYLONGNAME.ZIP - its name is longer than a DOS name\n",
                           "\nSkipping ------------- - its name is longer than a DOS name\n",
                           "\nSkipping HIGH.ZIP - area 201 does not exist\n",
                           "\nSkipping LOW.ZIP - area -1 does not exist\n",
                           "\nSkipping NINECHARS.ZIP - its name is longer than a DOS name\n", " Found 4"})
    EXPECT_NE(out.find(text), std::string::npos) << text;
  // The count shown must stop at the entries made; the six lines passed over do not raise it.
  EXPECT_EQ(out.find(" Found 5"), std::string::npos);
}

TEST(ForeignList, ReportFileWithoutFileLinesOrMissing) {
  TempDir dir;
  // Boxes without a file line are a report that was read well: no entries and no failure. Only the
  // missing file below sets `stop`.
  write_file(dir / "EMPTY.TXT", dos(box(3) + box(4)));
  EntryList work;
  {
    CapturedConsole console;
    EXPECT_EQ(search_tarnel_list(dir / "EMPTY.TXT", work, AreaTable(), said()).found, 0u);
    EXPECT_TRUE(work.empty());
  }
  // A missing report file ends the run.
  EXPECT_EQ(search_tarnel_list(dir / "MISSING.TXT", work, AreaTable(), said()).stop,
            (Stop{StopReason::ReportNotOpened, shown_path(dir / "MISSING.TXT"), ENOENT}));
}

// A report read only in part would leave files out without a word.
TEST(ForeignList, AReportThatCannotBeReadThroughStops) {
  TempDir dir;
  write_file(dir / "UNDESC.TXT", dos(box(3) + fline("A.ZIP", "No description") + fline("B.ZIP", "No description")));
  EntryList work;
  CapturedConsole console;
  // Set up before the search and kept until after it, so that reading the report fails partway
  // although the file itself is whole.
  ReadFault fault(dir / "UNDESC.TXT", 20);
  EXPECT_EQ(search_tarnel_list(dir / "UNDESC.TXT", work, AreaTable(), said()).stop,
            (Stop{StopReason::ReportNotRead, shown_path(dir / "UNDESC.TXT"), EIO}));
  // Makes sure that the fault was really met; otherwise the EIO above would prove nothing about a
  // failed read.
  EXPECT_GT(fault.hits(), 0);
}

TEST(ForeignList, FoundCountsBeyondSixteenBits) {
  // Counted in 16 bits, 65,537 entries would be "1" and the search would end
  // after the first list that describes one file.
  TempDir dir;
  std::string report = box(1);
  for (int i = 0; i < 65537; ++i) report += fline(format("F%d.ZIP", i), "No description");
  write_file(dir / "R.TXT", dos(report));
  write_file(dir / "ONE.LST", dos(fline("F0.ZIP", "First")));
  // Describes the very last entry, which can be reached only if the first list, with its single
  // adoption, does not end the search.
  write_file(dir / "TWO.LST", dos(fline("F65536.ZIP", "Last")));
  EntryList work;
  CapturedConsole console;
  std::uint64_t found = search_tarnel_list(dir / "R.TXT", work, AreaTable(), said()).found;
  EXPECT_EQ(found, 65537u);
  EXPECT_EQ(adopt_from_lists({dir / "ONE.LST", dir / "TWO.LST"}, {}, work, found, nullptr, said()), 2u);
  EXPECT_EQ(work.back().description, "Last");
}

}  // namespace

namespace {

// The matching rule walked entry by entry, as the index must give it.
file_entry* first_matching_entry(EntryList& work, std::string_view line, bool noext) {
  // The walk takes the first entry that fits, whatever the length of its key. So "FOO" placed
  // before "FOO\tX" gets the line "FOO\tX ...", and the other way round.
  for (file_entry& e : work) {
    if (e.found) continue;  // has its description: passes the line on
    std::string_view key = e.name;
    // A name without '.' is taken whole, since find() then gives npos and substr() goes to the
    // end: "README" stays "README", "FOO.ZIP" becomes "FOO".
    if (noext) key = key.substr(0, key.find('.'));
    if (!starts_ignoring_case(line, key)) continue;
    // Has to come before the next line, which reads the character behind the key; a line that is
    // just the name has none.
    if (line.size() == key.size()) return &e;
    char next = line[key.size()];
    // The key must end where the line's name ends, so "FOO" does not take "FOOBAR.ZIP". With noext
    // a '.' ends it as well, and "FOO" takes "FOO.ARJ".
    if (next == ' ' || next == '\t' || next == '\n' || (noext && next == '.')) return &e;
  }
  return nullptr;
}

TEST(ForeignList, TheIndexFindsWhatAWalkOfTheWorkListFinds) {
  // Short names from few letters: many keys share prefixes, hashes collide
  // in small tables, names repeat in other cases.
  std::uint32_t seed = 12345;
  auto next = [&seed](std::uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    // Unsigned arithmetic wraps around by definition, which the generator builds on. The upper
    // half is used because the low bits of such a generator repeat after short periods. `n` must
    // not be 0.
    return (seed >> 16) % n;
  };
  const std::string letters = "aAbB.\t";
  auto name = [&] {
    std::string s;
    // The length, 1 to 6, is drawn once when the loop starts, not anew at each step.
    for (std::uint32_t len = 1 + next(6); s.size() < len;) s += letters[next(letters.size())];
    return s;
  };
  for (bool noext : {false, true}) {
    for (int round = 0; round < 20; ++round) {
      std::vector<std::pair<int, std::string>> entries;
      for (std::uint32_t n = 1 + next(40); entries.size() < n;) entries.emplace_back(1, name());
      // Two equal lists: the search changes one and the walk the other, so neither sees the
      // other's marks.
      EntryList work = work_of(entries), model = work_of(entries);
      // Some entries come with a description already, as from their archives.
      for (auto w = work.begin(), m = model.begin(); w != work.end(); ++w, ++m)
        if (next(5) == 0) w->found = m->found = true;
      std::string list;
      for (int i = 0; i < 300; ++i) {
        std::string line = name();
        if (next(4) == 0) line += " ";
        // A name has at most 6 characters, 7 with the extra blank, so the subtraction cannot fall
        // below zero and wrap around.
        line += std::string(31 - line.size(), ' ') + format("%d", i);  // a description at column 31
        list += line + "\n";
      }
      TempDir dir;
      write_file(dir / "L.LST", dos(list));
      ForeignSearch search;
      search.noext = noext;
      search.pack = {"A", "B", "\t"};
      CapturedConsole console;
      // A `found` that is never reached, so that the search does not end early and every line of
      // the list gets its chance.
      std::uint64_t adopted = adopt_from_lists({dir / "L.LST"}, search, work, ~std::uint64_t(0), nullptr, said());

      std::uint64_t expected = 0;
      for (std::size_t start = 0, end; (end = list.find('\n', start)) != std::string::npos; start = end + 1) {
        // The piece keeps its newline, which the walk accepts as the end of a name.
        std::string_view line = std::string_view(list).substr(start, end + 1 - start);
        // The same lines are left out that the search passes over before it compares any name;
        // without this the walk would count adoptions that the search rightly does not make.
        if (line[0] == ' ' || (noext && !is_extension_allowed(line, search.pack))) continue;
        if (file_entry* e = first_matching_entry(model, line, noext)) {
          // Marks the entry as the search does, so that the next line of this name falls to a
          // later entry in both.
          e->found = true;
          ++expected;
        }
      }
      // Stops at the first round that differs and names it, before the single marks are compared.
      ASSERT_EQ(adopted, expected) << "noext " << noext << " round " << round;
      auto a = work.begin();
      for (const file_entry& m : model) EXPECT_EQ((a++)->found, m.found) << m.name;
    }
  }
}

}  // namespace

namespace {

// Another system's description reaches every caller's screen: its ESC
// sequences and control bytes go, tabs become blanks, and nothing else of the
// text changes.
TEST(ForeignDescription, ControlBytesAndEscapeSequencesAreRemoved) {
  // Some literals are split, as in "\x1b" "7saved", because a hex escape takes in all hex digits
  // behind it and would swallow the 7. The text with a zero byte gives its length, 4 + 1 + 4 = 9,
  // or the string would end at the zero. A sequence that is cut off is removed up to the end of
  // the text.
  const struct {
    std::string raw, adopted;
  } cases[] = {
      {"Plain text", "Plain text"},
      {"  two  blanks  stay  ", "  two  blanks  stay  "},
      {"\x1b[1;33mYellow\x1b[0m game", "Yellow game"},
      {"\x1b[2J\x1b[HClears the screen", "Clears the screen"},
      {"Tab\tbetween", "Tab between"},
      {"Bell\x07 and \x01smiley\x1f and DEL\x7f", "Bell and smiley and DEL"},
      {std::string("zero\0byte", 9), "zerobyte"},
      {"\x1b]0;title\x07Window title", "Window title"},
      {"\x1b]0;title\x1b\\Window title", "Window title"},
      {"\x1b" "7saved\x1b" "8 cursor", "saved cursor"},
      {"\x1b(Bcharset", "charset"},
      {"cut off \x1b[1;3", "cut off "},
      {"ends in \x1b", "ends in "},
      {"\x80\x9b\xb0\xdb\xff code page 437", "\x80\x9b\xb0\xdb\xff code page 437"},  // 0x9B is a letter here
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(foreign_description(c.raw), c.adopted) << c.raw;
}

TEST(ForeignDescription, AdoptedFromAListWithoutItsControlBytes) {
  TempDir dir;
  write_file(dir / "L.LST", dos(fline("A.ZIP", "\x1b[5mBlinking\x1b[0m\tunpacker") +
                                fline("B.ZIP", "\x1b[1mNo description") + fline("B.ZIP", "Second line")));
  EntryList work = work_of({{1, "A.ZIP"}, {1, "B.ZIP"}});
  CapturedConsole console;
  // The search is filled by position: the adopt comments, no extensions, names compared whole.
  // B.ZIP's first line is refused and leaves the entry open, so the second line of that name can
  // still be taken and both adoptions are reached.
  EXPECT_EQ(adopt_from_lists({dir / "L.LST"}, {{"No description"}, {}, false}, work, 2, nullptr, said()), 2u);
  EXPECT_EQ(work.front().description, "Blinking unpacker");
  // An adopt comment is one behind its ESC sequences as well.
  EXPECT_EQ(work.back().description, "Second line");
}

// A list path that cannot be opened is passed over; when none of them can,
// nothing could be searched, and that is no "nothing found".
TEST(ForeignList, EveryListMissingEndsTheRun) {
  TempDir dir;
  make_dirs(dir / "DIR.LST");
  write_file(dir / "GOOD.LST", dos(fline("A.ZIP", "No match here") ));
  const AreaTable areas;
  const JournalFile journal{dir / "T.JNL", "T.Jnl"};
  const ApplyContext how{journal, "Undesc.Txt", "", false, true, ContinuationRule{}};
  CapturedConsole console;
  EntryList work = work_of({{1, "B.ZIP"}});
  const std::optional<UnitResult> none_opened =
      search_foreign_list({dir / "MISSING.LST", dir / "DIR.LST"}, {}, work, 1, 0, areas, how);
  // An assertion and not an expectation, since the lines below read through the optional. A value
  // with a stop in it is how the failed run is told from an empty result.
  ASSERT_TRUE(none_opened);
  EXPECT_EQ(none_opened->stop, Stop{StopReason::NoListOpened});
  EXPECT_EQ(none_opened->written, 0u);
  // One list that opens: nothing found, and no failure.
  EXPECT_FALSE(search_foreign_list({dir / "MISSING.LST", dir / "GOOD.LST"}, {}, work, 1, 0, areas, how));
}

}  // namespace
