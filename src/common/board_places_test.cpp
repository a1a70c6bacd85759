// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "area_box.h"
#include "common/board_places.h"
#include "common/fatal.h"
#include "test_support.h"

namespace {

TEST(BoardPlaces, AReportIsKnownByItsFirstBox) {
  const std::string b = box(1, "Utilities");
  const std::string top = b.substr(0, b.find('\n') + 1);
  const std::string middle = b.substr(top.size(), b.find('\n', top.size()) + 1 - top.size());
  const std::string bottom = b.substr(top.size() + middle.size());
  const struct {
    std::string text;
    bool report;
  } cases[] = {
      {"\n" + b + "\nA.ZIP  No description\n", true},
      {b, true},
      {"\n\n\n" + utf8_box(b), true},
      {"", false},
      {"\n\n", false},
      {"A.ZIP  No description\nB.ZIP  x\nC.ZIP  y\n", false},  // a files.bbs
      {top + "text\n" + bottom, false},
      {top + middle + "text\n", false},
      {middle + top + bottom, false},
      {top + middle + bottom.substr(0, bottom.size() - 1), false},  // cut short: no whole box
      {top + "\n" + middle + bottom, false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_report_start(c.text), c.report) << c.text;
}

TEST(BoardPlaces, TheJournalIsBesideTheNetmailDirectory) {
  const struct {
    const char* netmail;
    const char* journal;
  } cases[] = {
      {"C:\\FD\\NETMAIL\\", "C:\\FD\\"},
      {"/srv/ftn/netmail/", "/srv/ftn/"},
      {"/srv/ftn/netmail", "/srv/ftn/"},
      {"C:\\NETMAIL\\", "C:\\"},
      {"C:\\", "C:\\"},
      {"NETMAIL\\", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(journal_directory(c.netmail), c.journal) << c.netmail;
}

// With a JAM or Squish base the netmail "directory" is the base's own, and
// the journal stands in it beside the base's files.
TEST(BoardPlaces, WithAMessageBaseTheJournalIsInTheBaseItsDirectory) {
  for (const char* dir : {"/var/spool/ftn/msg/", "C:\\FD\\", "C:\\"})
    EXPECT_EQ(journal_directory(dir, true), dir) << dir;
}

// Among many areas side by side, one directory reached by another way (a
// link, a way down and up again, a linked parent) is still the same place.
TEST(BoardPlaces, OneDirectoryByAnotherWay) {
  TempDir t;
  make_dirs(t / "files/real/sub");
  make_dirs(t / "files/other");
  make_dirs(t / "elsewhere");
  ASSERT_EQ(symlink((t / "files/real").c_str(), (t / "files/alias").c_str()), 0);
  ASSERT_EQ(symlink((t / "files").c_str(), (t / "linked").c_str()), 0);
  const struct {
    std::string second;  // beside area 1 in files/real, areas 2 and 3 side by side with it
    bool clashes;
  } cases[] = {
      {"files/alias", true},      {"files/real/sub/..", true}, {"files/./real", true},
      {"linked/real", true},      {"files/other", false},      {"files/real/sub", false},
      {"files/missing", false},
  };
  for (const auto& c : cases) {
    BoardPlaces places;
    places.areas.set(1, t / "files/real");
    places.areas.set(2, t / "files/other2");
    places.areas.set(3, t / c.second);
    std::string failure;
    try {
      refuse_clashing_areas(places);
    } catch (const Fatal& f) {
      failure = f.text;
    }
    EXPECT_EQ(failure.find("is the directory of area 1 as well") != std::string::npos, c.clashes)
        << c.second << ": " << failure;
    // A report in area 1's directory, by whatever way the area is named.
    BoardPlaces only;
    only.areas.set(1, t / c.second);
    failure.clear();
    try {
      refuse_report_among_board_files(t / "files/real/undesc.txt", only, ReportUse::Read);
    } catch (const Fatal& f) {
      failure = f.text;
    }
    EXPECT_EQ(failure.find("in the directory of area 1") != std::string::npos, c.clashes)
        << c.second << ": " << failure;
  }
}

}  // namespace
