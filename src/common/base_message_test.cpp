// SPDX-License-Identifier: GPL-2.0-or-later
#include "common/base_message.h"

#include <gtest/gtest.h>

namespace {

// Checks the shared helpers with fixed values: DOS date words through seconds to text and back,
// texts in fixed-size fields, and the wording of a status. The date cases use even seconds, since
// the time word counts in twos and an odd second could not come back unchanged.
TEST(BaseMessageDates, DosWordsAndTheFtsTextAgree) {
  struct Case {
    std::uint16_t date, time;
    const char* text;
  };
  const Case cases[] = {
      {static_cast<std::uint16_t>((2012 - 1980) << 9 | 4 << 5 | 19), static_cast<std::uint16_t>(19 << 11 | 51 << 5 | 1),
       "19 Apr 12  19:51:02"},
      {static_cast<std::uint16_t>(0 << 9 | 1 << 5 | 1), 0, "01 Jan 80  00:00:00"},
      {static_cast<std::uint16_t>((2000 - 1980) << 9 | 2 << 5 | 29), static_cast<std::uint16_t>(23 << 11 | 59 << 5 | 29),
       "29 Feb 00  23:59:58"},
      {static_cast<std::uint16_t>((2027 - 1980) << 9 | 12 << 5 | 31), static_cast<std::uint16_t>(12 << 11),
       "31 Dec 27  12:00:00"},
  };
  for (const auto& c : cases) {
    const std::int64_t t = base::from_dos(c.date, c.time);
    EXPECT_EQ(base::fts_date(t), c.text);
    // The way back must give the same two words, which checks both directions of the calendar
    // arithmetic.
    std::uint16_t d, tm;
    base::to_dos(t, d, tm);
    EXPECT_EQ(d, c.date) << c.text;
    EXPECT_EQ(tm, c.time) << c.text;
  }
  // 1970-01-01 00:00:00 is second 0; DOS dates before 1980 are held at its first day.
  EXPECT_EQ(base::from_dos(0x21, 0) , 315532800);
  std::uint16_t d, tm;
  // Second 0 lies in 1970, so it is raised to 1 January 1980, the word 1 << 5 | 1 = 0x21.
  base::to_dos(0, d, tm);
  EXPECT_EQ(d, 0x21);
  EXPECT_EQ(tm, 0);
}

TEST(BaseMessageFields, TextsAreCutToTheirFieldWithATerminator) {
  unsigned char f[8];
  base::put_field(f, sizeof f, "Tarnel Report");
  // Eight bytes hold seven characters and the terminator, so the cut falls after the space.
  EXPECT_EQ(base::field_text(f, sizeof f), "Tarnel ");
  base::put_field(f, sizeof f, "ab");
  EXPECT_EQ(base::field_text(f, sizeof f), "ab");
  EXPECT_EQ(f[7], 0);
  // No terminator here: reading must stop at the field's size.
  const unsigned char full[4] = {'a', 'b', 'c', 'd'};
  EXPECT_EQ(base::field_text(full, 4), "abcd");
}

TEST(BaseMessageStatus, NamesThePathAndTheReason) {
  EXPECT_EQ(base::ok().text(), "");
  base::Status s = base::fail(base::Outcome::Broken, "/spool/NETMAIL.sqd", "its free chain loops");
  EXPECT_FALSE(s.ok());
  EXPECT_EQ(s.text(), "/spool/NETMAIL.sqd: its free chain loops");
}

}  // namespace
