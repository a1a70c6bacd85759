// SPDX-License-Identifier: GPL-2.0-or-later
#include "tarnel/report_base.h"

#include <gtest/gtest.h>

namespace {

// The first two rows agree with `own` in net and node while the second has point 0 instead of 3
// and the name in capitals, so neither the point nor the case of the name may decide.
TEST(ReportBaseSerial, OnlyOurMsgidsGiveASerial) {
  const Address own{2, 2454, 100, 3};
  struct Case {
    const char* from;
    Address orig;
    std::vector<std::string> kludges;
    std::optional<std::uint32_t> serial;
  } cases[] = {
      {"Tarnel", own, {"PID: x", "MSGID: 2:2454/100.3 25f3c0a1"}, 0x25f3c0a1u},
      {"TARNEL", Address{2, 2454, 100, 0}, {"MSGID: 2:2454/100 ABCDEF01"}, 0xabcdef01u},
      {"Sam Sysop", own, {"MSGID: 2:2454/100.3 25f3c0a1"}, std::nullopt},     // not from us
      {"Tarnel", Address{2, 2454, 101, 3}, {"MSGID: 2:2454/101.3 5"}, std::nullopt},  // another node's Tarnel
      {"Tarnel", own, {"MSGID: 2:2454/100.3 1234567890"}, std::nullopt},    // more than 32 bits
      {"Tarnel", own, {"MSGID: 2:2454/100.3 12g4"}, std::nullopt},          // not hexadecimal
      {"Tarnel", own, {"MSGID: 2:2454/100.3 "}, std::nullopt},              // no serial
      {"Tarnel", own, {"PID: tarnel 1.20"}, std::nullopt},                  // no MSGID
  };
  for (const Case& c : cases) {
    BaseMessage m;
    m.from = c.from;
    m.orig = c.orig;
    m.kludges = c.kludges;
    // The message reads kludges[0], so a new row needs at least one control line.
    EXPECT_EQ(report_serial_of(m, own), c.serial) << c.from << " " << c.kludges[0];
  }
}

// With now 1000 and 1005 and 1002 seen, the highest is 1005 and the answer 1006. Above 0xFFFFFFFF
// there is no 32-bit number left: one more would give 0, so `now` is given instead.
TEST(ReportBaseSerial, TheNextIsAboveEveryOneSeenAndNotBeforeNow) {
  struct Case {
    std::uint32_t now;
    std::vector<std::uint32_t> seen;
    std::uint32_t next;
  } cases[] = {
      {1000, {}, 1000},
      {1000, {10, 999}, 1000},
      {1000, {1000}, 1001},
      {1000, {1005, 1002}, 1006},
      {1000, {0xFFFFFFFFu}, 1000},  // wrapping round would repeat the oldest
  };
  for (const Case& c : cases) EXPECT_EQ(next_serial(c.now, c.seen), c.next) << c.now;
}

}  // namespace
