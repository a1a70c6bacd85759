// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

#include "board_fixture.h"
#include "captured_console.h"
#include "area_box.h"
#include "common/console.h"
#include "common/fatal.h"
#include "tarnel/extraction.h"
#include "test_support.h"

namespace {

struct Extract {
  TempDir t;
  Config cfg;
  Extract() {
    cfg.XLISTfile = t / "All.Lst";
    cfg.OUTfile = t / "Undesc.Txt";
    cfg.ADOPT = {"No desc"};
  }
  std::uint64_t whole(const std::string& list) {
    write_file(cfg.XLISTfile, dos(list));
    return search_xlist(cfg).found;
  }
  std::uint64_t area(const std::string& list, std::int16_t n) {
    write_file(cfg.XLISTfile, dos(list));
    return search_area(cfg, n).found;
  }
  std::string report() const { return read_file(cfg.OUTfile); }
};

TEST(SearchXlist, PicksAdoptCommentsUnderTheirBoxes) {
  Extract e;
  CapturedConsole console;
  std::string list = "Header of the list\n" + file_line("EARLY.ZIP", "No desc before any area") + box(1, "Utilities") +
                     file_line("A.ZIP", "no description") + file_line("B.ZIP", "Undescribed") +
                     file_line("C.ZIP", "[12] No desc") + file_line("D.ZIP", "NO DESC YET") + box(2, "Empty") +
                     file_line("E.ZIP", "A real one") + box(3, "Games") + file_line("F.ZIP", "[1234] No desc") +
                     file_line("G.ZIP", "No desc") + "\n";
  EXPECT_EQ(e.whole(list), 4u);
  std::string expected = "\n" + box(1, "Utilities") + "\n" + file_line("A.ZIP", "no description") +
                         file_line("C.ZIP", "[12] No desc") + file_line("D.ZIP", "NO DESC YET") + "\n" +
                         box(3, "Games") + "\n" + file_line("G.ZIP", "No desc");
  EXPECT_EQ(e.report(), dos(expected));
  EXPECT_NE(console.out().find("\rLine 18   Found 4\rLine 19  "), std::string::npos);
}

TEST(SearchXlist, ShortBoxesAreSeenAndLongLinesAreJudgedWhole) {
  Extract e;
  CapturedConsole console;
  e.cfg.ADOPT = {"No desc", "Other"};
  // Its files belong to area 9, not to the area before it.
  std::string short_box = "\xD6\xC4\xB7\n\xBA Area-Number  9\n\xD3\xC4\xBD\n";
  // Judged from its own column 31 only: its tail behind column 118 is no line of its own.
  std::string long_line = std::string(118, 'X') + std::string(31, 'y') + "No desc";
  std::string list = box(1, "One") + file_line("A.ZIP", "No desc") + short_box + file_line("B.ZIP", "No desc") +
                     long_line + "\n" + file_line("C.ZIP", "other and No desc") + "   " +
                     std::string(40, 'z') + "No desc\n";
  EXPECT_EQ(e.whole(list), 3u);
  EXPECT_EQ(e.report(), dos("\n" + box(1, "One") + "\n" + file_line("A.ZIP", "No desc") + "\n" + short_box + "\n" +
                            file_line("B.ZIP", "No desc") + file_line("C.ZIP", "other and No desc")));
  EXPECT_NE(console.out().find("\nThe box line 6 of " + e.cfg.XLISTfile +
                               " is too short to hold its area's number and name - read as area 9\n"),
            std::string::npos)
      << console.out();
}

// A middle line of 29 characters: named with its line number, and its area
// is reported all the same, also when it is the list's first area.
TEST(SearchXlist, AShortMiddleLineIsNamedAndItsAreaRead) {
  const std::string top = "\xD6" + std::string(17, '\xC4') + "\xD2" + std::string(7, '\xC4') + "\xB7\n";
  const std::string bottom = "\xD3" + std::string(17, '\xC4') + "\xD0" + std::string(7, '\xC4') + "\xBD\n";
  const struct {
    std::string middle;
    int area;
  } cases[] = {
      {"\xBA Area-Number   1 \xBA Utils \xBA\n", 1},
      {"\xBA Area-Number 123\n", 123},
      {"\xBA Area\n", 0},
  };
  for (const auto& c : cases) {
    Extract e;
    CapturedConsole console;
    const std::string list = "Header\n" + top + c.middle + bottom + file_line("A.ZIP", "No desc") +
                             file_line("B.ZIP", "Described");
    EXPECT_EQ(e.whole(list), 1u) << c.middle;
    EXPECT_EQ(e.report(), dos("\n" + top + c.middle + bottom + "\n" + file_line("A.ZIP", "No desc")));
    EXPECT_NE(console.out().find("\nThe box line 3 of " + e.cfg.XLISTfile +
                                 " is too short to hold its area's number and name - read as area " +
                                 std::to_string(c.area) + "\n"),
              std::string::npos)
        << console.out();
    // Lines of 31 characters and more are no news.
    EXPECT_EQ(e.whole(box(4, "Long enough") + file_line("A.ZIP", "No desc")), 1u);
    EXPECT_EQ(console.out().find("too short", console.out().find("too short") + 1), std::string::npos);
  }
}

// A picked line is written whole with its line end, so that the next picked
// line stands on a line of its own; a zero byte in it becomes a blank.
TEST(Extraction, PickedLinesAreWrittenWholeAndWithoutZeroBytes) {
  Extract e;
  const std::string long_description = "No desc " + std::string(200, 'd') + " end";
  std::string with_zero = file_line("ZERO.ZIP", "No desc@hidden");
  with_zero[with_zero.find('@')] = '\0';
  std::string list = box(1, "One") + file_line("LONG.ZIP", long_description) + file_line("NEXT.ZIP", "No desc") +
                     with_zero + file_line("AFTER.ZIP", "No desc");
  std::string zero_blanked = file_line("ZERO.ZIP", "No desc hidden");
  EXPECT_EQ(e.whole(list), 4u);
  EXPECT_EQ(e.report(), dos("\n" + box(1, "One") + "\n" + file_line("LONG.ZIP", long_description) +
                            file_line("NEXT.ZIP", "No desc") + zero_blanked + file_line("AFTER.ZIP", "No desc")));

  // Single-area mode: a blank or a top line's byte behind column 254 neither drops nor ends anything.
  std::string odd_tail = "ODD.ZIP" + std::string(247, '.') + " \xD6 tail";
  EXPECT_EQ(e.area(box(2, "Two") + file_line("LONG.ZIP", long_description) + odd_tail + "\n" + with_zero +
                       box(3, "Three") + file_line("NOT.ZIP", "x"),
                   2),
            3u);
  EXPECT_EQ(e.report(), dos("\n" + box(2, "Two") + "\n" + file_line("LONG.ZIP", long_description) + odd_tail +
                            "\n" + zero_blanked));
}

// Under --quiet the lines that cannot be picked are passed over unread: the
// report is the same as when every line is counted, whatever the list's bytes.
TEST(SearchXlist, AQuietRunReportsWhatACountingRunReports) {
  Extract e;
  CapturedConsole console;
  e.cfg.ADOPT = {"No desc", "Upload"};
  const std::string plain = file_line("PLAIN.ZIP", "Release of a useful program");
  std::string list = "Header of the list\r\n" + file_line("EARLY.ZIP", "No desc before any area");
  const std::string specials[] = {
      dos(box(1, "Utilities")),
      dos(file_line("A.ZIP", "no DESCRIPTION")),
      dos(file_line("B.ZIP", "[12] No desc")),
      dos(file_line("C.ZIP", "Real, and no desc behind")),
      "D.ZIP                          No de\rsc: a CR the reader drops\r\n",
      "E.ZIP                          UPLOADED, its line ends in LF alone\n",
      "\rF.ZIP                          No desc behind a dropped CR\r\n",
      dos(utf8_box(box(2, "Drawn in UTF-8"))),
      dos(file_line("G.ZIP", "Upload")),
      "\r" + dos(box(3, "Behind a dropped CR")),
      dos(file_line("H.ZIP", std::string(70000, 'l') + " no desc")),
      std::string(70000, 'x') + "No desc\r\n",
      dos(file_line("I.ZIP", "No desc")),
  };
  for (int round = 0; round < 4; ++round)
    for (const std::string& special : specials) {
      for (int n = 0; n < 300 + 97 * round; ++n) list += plain;
      list += special;
    }
  list += dos(file_line("J.ZIP", "No desc, the last before the end")) + "\x1A" + dos(file_line("K.ZIP", "No desc"));
  write_file(e.cfg.XLISTfile, list);
  const Extracted counted = search_xlist(e.cfg);
  const std::string report = e.report();
  // Every line is counted, one by one, whether it was looked at or passed over.
  const std::string out = console.out();
  std::uint64_t expect = 1;
  for (std::size_t at = 0; (at = out.find("\rLine ", at)) != std::string::npos;) {
    at += 6;
    EXPECT_EQ(std::strtoull(out.c_str() + at, nullptr, 10), expect) << out.substr(at, 40);
    ++expect;
  }
  EXPECT_EQ(expect - 1, std::uint64_t(std::count(list.begin(), list.begin() + std::ptrdiff_t(list.find('\x1A')), '\n')));
  set_quiet(true);
  const Extracted quiet = search_xlist(e.cfg);
  set_quiet(false);
  EXPECT_EQ(e.report(), report);
  EXPECT_EQ(quiet.found, counted.found);
  EXPECT_EQ(quiet.areas, counted.areas);
  EXPECT_EQ(quiet.area_header, counted.area_header);
  // Each round's picks: A, B, D, E, F, G and I; J once at the end.
  EXPECT_EQ(counted.found, 4u * 7 + 1);
  EXPECT_EQ(counted.areas, 12u);
}

TEST(SearchXlist, NothingFoundLeavesAnEmptyReportAndGarbageDoesNotMatter) {
  Extract e;
  std::string garbage;
  for (int i = 0; i < 2000; ++i) garbage += char((i * 7919) % 256);
  EXPECT_EQ(e.whole(box(1, "One") + garbage + "\n" + std::string(10000, 'q') + "\n"), 0u);
  EXPECT_EQ(e.report(), "");
  EXPECT_EQ(e.whole(""), 0u);
  EXPECT_EQ(e.report(), "");
  e.cfg.ADOPT.clear();  // no adopt comment: nothing is picked
  EXPECT_EQ(e.whole(box(1, "One") + file_line("A.ZIP", "No desc")), 0u);
}

TEST(SearchArea, WritesEveryLineOfTheChosenAreaOnly) {
  Extract e;
  CapturedConsole console;
  std::string list;
  for (int a = 1; a <= 10; ++a)
    list += box(a, "Area" + std::to_string(a)) + file_line("F" + std::to_string(a) + ".ZIP", "Text") +
            "- separator\n \tindented\n\n#comment\n";
  // The file line and the comment; the empty line is written but is no file.
  EXPECT_EQ(e.area(list, 5), 2u);
  EXPECT_EQ(e.report(), dos("\n" + box(5, "Area5") + "\n" + file_line("F5.ZIP", "Text") + "\n#comment\n"));
  // Reading stops at area 6's top line: 4 areas of 8 lines, area 5's 8 lines, and that top line.
  EXPECT_NE(console.out().find("\rLine 41 "), std::string::npos);
  EXPECT_EQ(console.out().find("\rLine 42"), std::string::npos);
}

TEST(SearchArea, BoxAloneOrMissingAreaGiveNothing) {
  Extract e;
  std::string list = box(1, "One") + box(2, "Two") + file_line("A.ZIP", "x");
  EXPECT_EQ(e.area(list, 1), 0u);
  EXPECT_EQ(e.report(), dos("\n" + box(1, "One") + "\n"));
  EXPECT_EQ(e.area(list, 7), 0u);
  EXPECT_EQ(e.report(), "");
  EXPECT_EQ(e.area(list + box(2, "Again") + file_line("B.ZIP", "x"), 2), 1u);  // only the first area 2
  EXPECT_EQ(e.report(), dos("\n" + box(2, "Two") + "\n" + file_line("A.ZIP", "x")));
}

TEST(Extraction, TheReportNeverReplacesTheFileList) {
  Extract e;
  const std::string list = dos(box(1, "One") + file_line("A.ZIP", "No desc"));
  write_file(e.cfg.XLISTfile, list);
  e.cfg.OUTfile = e.cfg.XLISTfile;
  try {
    search_xlist(e.cfg);
    FAIL();
  } catch (const Fatal& f) {
    EXPECT_EQ(f.text, "\n\nOutput-File '" + e.cfg.OUTfile + "' is the Input-File\n");
  }
  EXPECT_EQ(read_file(e.cfg.XLISTfile), list);
}

// A line of 100 KB is read up to 64 KB and named; the line behind it is read as always.
TEST(Extraction, ALineLongerThanTheLongestIsCutThereAndNamed) {
  Extract e;
  std::string head = file_line("LONG.ZIP", "No desc");
  head.insert(head.size() - 1, " " + std::string(100 << 10, 'd'));
  const std::string list = box(1, "One") + head + file_line("NEXT.ZIP", "No desc");
  for (bool whole : {true, false}) {
    CapturedConsole console;
    EXPECT_EQ(whole ? e.whole(list) : e.area(list, 1), 2u);
    EXPECT_EQ(e.report(), dos("\n" + box(1, "One") + "\n" + head.substr(0, 64 << 10) + "\n" +
                              file_line("NEXT.ZIP", "No desc")));
    EXPECT_NE(console.out().find("\nLine 4 of " + e.cfg.XLISTfile +
                                 " is longer than 64 KB - cut there, its rest passed over\n"),
              std::string::npos)
        << console.out();
  }
}

TEST(Extraction, AFifoOrADeviceAsTheFileListIsNamedForWhatItIs) {
  Extract e;
  ASSERT_EQ(mkfifo(e.cfg.XLISTfile.c_str(), 0600), 0);
  for (const std::string& list : {e.cfg.XLISTfile, std::string("/dev/zero")}) {
    e.cfg.XLISTfile = list;
    try {
      search_xlist(e.cfg);
      FAIL();
    } catch (const Fatal& f) {
      EXPECT_EQ(f.text, "\n\nCannot open '" + list + "'Input-File: is a " +
                            (list == "/dev/zero" ? "device" : "FIFO") + ", not a list\n");
    }
  }
}

TEST(Extraction, FilesThatCannotBeOpened) {
  Extract e;
  try {
    search_xlist(e.cfg);
    FAIL();
  } catch (const Fatal& f) {
    EXPECT_EQ(f.text, "\n\nCannot open '" + e.cfg.XLISTfile + "'Input-File: " + std::strerror(ENOENT) + "\n");
  }
  EXPECT_FALSE(file_exists(e.cfg.OUTfile));
  write_file(e.cfg.XLISTfile, "x");
  e.cfg.OUTfile = e.t / "nodir/Undesc.Txt";
  try {
    search_area(e.cfg, 3);
    FAIL();
  } catch (const Fatal& f) {
    // Written, not opened: the report is made beside its place.
    EXPECT_EQ(f.text, "\n\nCannot write '" + e.cfg.OUTfile + "' Output-File: " + std::strerror(ENOENT) + "\n");
  }
}

}  // namespace

namespace {

// The areas counted are those with a file line in the report, not every box.
// A list of another board software puts its descriptions two columns further
// on: its placeholders are found where their text begins.
TEST(SearchXlist, PlaceholdersAreFoundWhereTheirTextBegins) {
  Extract e;
  e.cfg.ADOPT = {"No description"};
  const std::string placeholder = file_line("A.ZIP", "  No description available"),
                    counted = file_line("B.ZIP", "  [4]  no description"),
                    tabbed = file_line("C.ZIP", "\tNo description");
  EXPECT_EQ(e.whole(box(1, "Utilities") + placeholder + file_line("D.ZIP", "  A real one") + counted +
                    file_line("E.ZIP", "            ") + tabbed),
            3u);
  EXPECT_EQ(e.report(), dos("\n" + box(1, "Utilities") + "\n" + placeholder + counted + tabbed));
}

TEST(SearchXlist, CountsTheAreasOfTheReport) {
  Extract e;
  write_file(e.cfg.XLISTfile, dos(box(1, "A") + file_line("A.ZIP", "No desc") + file_line("B.ZIP", "No desc") +
                                  box(2, "B") + file_line("C.ZIP", "Real") + box(3, "C") +
                                  file_line("D.ZIP", "No desc")));
  Extracted x = search_xlist(e.cfg);
  EXPECT_EQ(x.found, 3u);
  EXPECT_EQ(x.areas, 2u);
  EXPECT_TRUE(x.area_header);
  x = search_area(e.cfg, 2);
  EXPECT_EQ(x.found, 1u);
  EXPECT_EQ(x.areas, 1u);
  x = search_area(e.cfg, 4);
  EXPECT_EQ(x.found, 0u);
  EXPECT_EQ(x.areas, 0u);
  write_file(e.cfg.XLISTfile, dos(file_line("A.ZIP", "No desc")));
  x = search_xlist(e.cfg);
  EXPECT_EQ(x.found, 0u);
  EXPECT_FALSE(x.area_header);
}

}  // namespace

namespace {

// The summary and the exit code count files: the empty lines between an area's
// files and after its last one are copied into the report but are no files,
// and an area that has only empty lines below its box has nothing to report.
TEST(SearchArea, EmptyLinesAreCopiedButNotCounted) {
  Extract e;
  const std::string list = box(1, "One") + "\n" + file_line("A.ZIP", "x") + "\n\n" + file_line("B.ZIP", "y") + "\n" +
                           box(2, "Two") + "\n\n" + box(3, "Three");
  write_file(e.cfg.XLISTfile, dos(list));
  Extracted x = search_area(e.cfg, 1);
  EXPECT_EQ(x.found, 2u);
  EXPECT_EQ(x.areas, 1u);
  EXPECT_EQ(e.report(), dos("\n" + box(1, "One") + "\n\n" + file_line("A.ZIP", "x") + "\n\n" +
                            file_line("B.ZIP", "y") + "\n"));
  x = search_area(e.cfg, 2);
  EXPECT_EQ(x.found, 0u);
  EXPECT_EQ(x.areas, 0u);
}

}  // namespace
