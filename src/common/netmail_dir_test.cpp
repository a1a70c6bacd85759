// SPDX-License-Identifier: GPL-2.0-or-later
#include "common/netmail_dir.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace {

TEST(NextNetmailMessage, NumberNeverOneAndNameInTheCaseOfTheMessagesThere) {
  const struct {
    std::vector<std::string> files;
    int number;
    const char* name;
  } cases[] = {
      {{}, 2, "2.msg"},
      {{"1.msg"}, 2, "2.msg"},
      {{"1.MSG"}, 2, "2.MSG"},
      {{"1.msg", "7.msg", "12.msg"}, 13, "13.msg"},
      {{"3.MSG", "12.MSG", "NOTES.MSG"}, 13, "13.MSG"},
      {{"3.MSG", "4.msg"}, 5, "5.msg"},       // mixed: the Linux tossers must see it
      {{"3.MSG", "4.Msg"}, 5, "5.msg"},
      {{"40000.MSG"}, 2, "2.MSG"},             // negative in 16 bits
      {{"5.TXT", ".9.MSG"}, 2, "2.msg"},       // no message, a hidden one
  };
  for (const auto& c : cases) {
    // A new directory for each case, so that no message of an earlier case raises the next number.
    TempDir t;
    // Only the names are read, so any content does.
    for (const auto& f : c.files) write_file(t / f, "x");
    // The separator must be there, because the search pattern and the path are made by plain
    // concatenation.
    const std::string dir = t.path() + "/";
    NextMessage next = next_netmail_message(dir);
    EXPECT_EQ(next.number, c.number) << testing::PrintToString(c.files);
    EXPECT_EQ(next.path(dir), dir + c.name) << testing::PrintToString(c.files);
  }
  // Number 13 with capitals, set by hand: path() only joins text and needs no such directory.
  NextMessage dos{13, false};
  EXPECT_EQ(dos.path("C:\\FD\\NETMAIL\\"), "C:\\FD\\NETMAIL\\13.MSG");
  // The number passed in replaces the stored 13, while the case stays.
  EXPECT_EQ(dos.path("C:\\FD\\NETMAIL\\", 14), "C:\\FD\\NETMAIL\\14.MSG");
}

}  // namespace
