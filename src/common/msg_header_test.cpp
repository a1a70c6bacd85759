/*
 * Takes one header and its control lines through header_addresses and take_control_line, then
 * feeds in lines that must be refused.
 */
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
