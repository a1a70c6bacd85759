#include <gtest/gtest.h>

#include "area_box.h"
#include "common/board_places.h"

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

}  // namespace
