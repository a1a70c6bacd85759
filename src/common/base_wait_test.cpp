// SPDX-License-Identifier: GPL-2.0-or-later
#include "common/base_wait.h"

#include <gtest/gtest.h>

#include "captured_console.h"
#include "common/fatal.h"

namespace {

base::Status in_use() { return base::fail(base::Outcome::in_use, "/b/NETMAIL.jhr", "in use"); }

// Free at once: no wait, no word. Held: one line, one wait; held still: the
// run ends. Any other status comes back as it is.
TEST(BaseWait, WaitsOnceSaysSoOnceAndEndsTheRunWhenStillHeld) {
  CapturedConsole console;
  forget_base_waits();
  std::vector<int> waits;
  EXPECT_TRUE(change_when_free("/b/NETMAIL", [&](int w) { return waits.push_back(w), base::ok(); }).ok());
  EXPECT_EQ(waits, std::vector<int>{0});
  EXPECT_EQ(console.out(), "");
  waits.clear();
  EXPECT_TRUE(change_when_free("/b/NETMAIL", [&](int w) { return waits.push_back(w), w ? base::ok() : in_use(); }).ok());
  ASSERT_EQ(waits.size(), 2u);
  EXPECT_GT(waits[1], 0);
  EXPECT_NE(console.out().find("\nWaiting up to " + std::to_string(waits[1]) + " seconds for the message base /b/NETMAIL"),
            std::string::npos);
  const std::size_t said = console.out().size();
  try {
    change_when_free("/b/NETMAIL", [&](int) { return in_use(); });
    ADD_FAILURE() << "no failure";
  } catch (const Fatal& f) {
    EXPECT_EQ(f.text, "\nThe message base /b/NETMAIL is in use - try later");
  }
  EXPECT_EQ(console.out().size(), said);  // the wait is said once in a run
  EXPECT_EQ(change_when_free("/b/NETMAIL", [](int) { return base::fail(base::Outcome::broken, "x", "y"); }).outcome,
            base::Outcome::broken);
}

}  // namespace
