// SPDX-License-Identifier: GPL-2.0-or-later
#include "common/escaped.h"

#include <gtest/gtest.h>

namespace {

// Runs one table through both functions, so that each text's escaped form and its control flag are
// checked together. Texts with a zero byte are given their length, which keeps that byte in.
TEST(Escaped, WritesOutEveryControlByteAndKeepsTheRest) {
  struct Case {
    std::string text, shown;
    bool control;
  } cases[] = {
      {"Sam\x1b[2J\x07\r\nSysop", "Sam\\x1b[2J\\x07\\r\\nSysop", true},
      {"A\tB", "A\\tB", true},
      {"B\\C", "B\\\\C", false},
      {std::string("\x01\x1f\x7f", 3), "\\x01\\x1f\\x7f", true},
      {std::string("a\0b", 3), "a\\x00b", true},
      {"\x80\xFF plain \xE4", "\x80\xFF plain \xE4", false},
      {"", "", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(escaped(c.text), c.shown) << c.shown;
    EXPECT_EQ(has_control_byte(c.text), c.control) << c.shown;
  }
  for (int b = 1; b < 0x20; ++b) EXPECT_TRUE(has_control_byte(std::string(1, char(b)))) << b;
  EXPECT_TRUE(has_control_byte("\x7f"));
  // The blank and ~ lie just outside the control ranges.
  EXPECT_FALSE(has_control_byte(" ~\x80"));
}

}  // namespace
