// SPDX-License-Identifier: GPL-2.0-or-later
#include "common/msg_header.h"

#include <gtest/gtest.h>

namespace {

TEST(ControlLines, IntlFmptAndToptGiveTheZonesAndPoints) {
  msg_header h;
  h.set_word(msg_header::origNet, 2454);
  h.set_word(msg_header::origNode, 7);
  h.set_word(msg_header::destNet, 241);
  h.set_word(msg_header::destNode, 123);
  MessageAddresses a = header_addresses(h);
  EXPECT_EQ(a.from, (Address{0, 2454, 7, 0}));
  EXPECT_EQ(a.to, (Address{0, 241, 123, 0}));
  EXPECT_FALSE(a.intl);

  // Both points are set before INTL arrives, so the checks below also show that INTL leaves them
  // alone.
  EXPECT_TRUE(take_control_line("TOPT 3", a));
  EXPECT_TRUE(take_control_line("fmpt 12", a));
  EXPECT_TRUE(take_control_line("INTL 2:241/123 1:2454/7", a));
  EXPECT_EQ(a.to, (Address{2, 241, 123, 3}));
  EXPECT_EQ(a.from, (Address{1, 2454, 7, 12}));
  EXPECT_TRUE(a.intl);

  const MessageAddresses before = a;
  // In "TOPT  3" the second blank counts as part of the number and is no digit; "TOPT 70000" has
  // five digits but exceeds 65535; an INTL address with a point is refused.
  for (const char* other : {"TOPT 03", "TOPT 3 ", "TOPT  3", "TOPT", "TOPT 70000", "TOPTX 3", "MSGID: 2:241/123 1",
                            "INTL 2:241/123", "INTL 2:241/123.1 1:2454/7", "INTL 2:241/123 1:2454/7 x", "PID: x"}) {
    EXPECT_FALSE(take_control_line(other, a)) << other;
    EXPECT_EQ(a.to, before.to) << other;
    EXPECT_EQ(a.from, before.from) << other;
  }
}

}  // namespace

namespace {

// Some FTN libraries write the control lines' keywords with a colon.
TEST(ControlLines, AreReadWithOrWithoutTheColon) {
  struct Case {
    const char* line;
    Address from, to;
    bool intl;
  } cases[] = {
      {"INTL: 2:2454/100 1:123/45", {1, 123, 45, 0}, {2, 2454, 100, 0}, true},
      {"INTL 2:2454/100 1:123/45", {1, 123, 45, 0}, {2, 2454, 100, 0}, true},
      {"FMPT: 7", {0, 7, 8, 7}, {0, 1, 2, 0}, false},
      {"fmpt: 7", {0, 7, 8, 7}, {0, 1, 2, 0}, false},
      {"TOPT: 3", {0, 7, 8, 0}, {0, 1, 2, 3}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    MessageAddresses a;
    a.from = {0, 7, 8, 0};
    a.to = {0, 1, 2, 0};
    EXPECT_TRUE(take_control_line(c.line, a));
    EXPECT_EQ(a.from, c.from);
    EXPECT_EQ(a.to, c.to);
    EXPECT_EQ(a.intl, c.intl);
  }
  for (const char* other : {"TOPT:3", "TOPT:  3", "TOPT ::3", "INTL:2:2454/100 1:123/45", "TOPT; 3"}) {
    MessageAddresses a;
    EXPECT_FALSE(take_control_line(other, a)) << other;
    EXPECT_EQ(a.to, Address{}) << other;
  }
}

// What the receipt needs to tell a plausible sender: how many INTL and
// FMPT lines there were, and an FMPT that names no point.
TEST(ControlLines, CountIntlAndFmptLinesAndKeepAnFmptThatIsNoPoint) {
  MessageAddresses a;
  EXPECT_TRUE(take_control_line("INTL 2:2454/100 2:2454/101", a));
  EXPECT_EQ(a.intl_lines, 1u);
  EXPECT_TRUE(take_control_line("INTL: 2:2454/100 4:1/1", a));
  EXPECT_EQ(a.intl_lines, 2u);
  EXPECT_EQ(a.from, (Address{4, 1, 1, 0}));  // the selection takes the last, as it always has
  EXPECT_FALSE(take_control_line("INTL 2:2454/100", a));
  EXPECT_EQ(a.intl_lines, 2u);  // a line that is no INTL is not counted

  struct Case {
    const char* line;
    std::uint16_t point;  // a.from.point behind it
    const char* odd;      // the value kept as an FMPT that names no point; nullptr: none
  } cases[] = {
      {"FMPT 7", 7, nullptr},       {"FMPT 1", 1, nullptr},       {"FMPT 32767", 32767, nullptr},
      {"FMPT 32768", 0, "32768"},   {"FMPT 99999", 0, "99999"},   {"FMPT abc", 0, "abc"},
      {"FMPT -1", 0, "-1"},         {"FMPT 0", 0, "0"},           {"FMPT 07", 0, "07"},
      {"FMPT: 12x", 0, "12x"},      {"FMPT ", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    MessageAddresses b;
    EXPECT_TRUE(take_control_line(c.line, b));
    EXPECT_EQ(b.fmpt_lines, 1u);
    EXPECT_EQ(b.from.point, c.point);
    ASSERT_EQ(b.odd_fmpt.has_value(), c.odd != nullptr);
    if (c.odd) {
      EXPECT_EQ(*b.odd_fmpt, c.odd);
    }
  }
  MessageAddresses twice;
  take_control_line("FMPT 4", twice);
  take_control_line("FMPT: 9", twice);
  EXPECT_EQ(twice.fmpt_lines, 2u);
  EXPECT_EQ(twice.from.point, 9);
}

}  // namespace
