// SPDX-License-Identifier: GPL-2.0-or-later
#include "common/progress_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A terminal as far as these texts go: CR, LF, a tab to the next multiple of
// 8, every other byte one column.
struct Terminal {
  std::vector<std::string> rows{std::string()};
  std::size_t row = 0, col = 0;

  void put(std::string_view text) {
    for (char c : text) {
      if (c == '\n') {
        rows.emplace_back();
        ++row;
        col = 0;
      } else if (c == '\r') {
        col = 0;
      } else if (c == '\t') {
        col = (col / 8 + 1) * 8;
      } else {
        std::string& r = rows[row];
        if (r.size() <= col) r.resize(col + 1, ' ');
        r[col++] = c;
      }
    }
  }
  bool operator==(const Terminal& o) const { return rows == o.rows && row == o.row && col == o.col; }
};

std::ostream& operator<<(std::ostream& out, const Terminal& t) {
  for (const std::string& r : t.rows) out << '[' << r << "]\n";
  return out << "cursor " << t.row << ',' << t.col;
}

struct Step {
  bool progress;  // else other text
  std::string text;
  std::uint64_t at_us;
};

constexpr std::uint64_t kInterval = 50000;

// Runs the steps through a ProgressLine; the screen it gives is that of every
// text written as it came, after every other text and at the end. Gives the
// number of progress writes.
int check(const std::vector<Step>& steps) {
  ProgressLine line(kInterval);
  Terminal all, throttled;
  int writes = 0;
  for (const Step& s : steps) {
    all.put(s.text);
    if (s.progress) {
      const std::string_view out = line.progress(s.text, s.at_us);
      if (!out.empty()) ++writes;
      throttled.put(out);
      continue;
    }
    throttled.put(line.pending());
    line.written(s.text);
    throttled.put(s.text);
    EXPECT_EQ(throttled, all) << "after \"" << s.text << '"';
  }
  throttled.put(line.pending());
  EXPECT_EQ(throttled, all) << "at the end";
  return writes;
}

// A list of `lines` lines, `gap_us` apart, with a find every 37th line.
std::vector<Step> list_run(int lines, std::uint64_t gap_us) {
  std::vector<Step> steps{{false, "\nReading the list\n", 0}};
  int found = 0;
  for (int n = 1; n <= lines; ++n) {
    std::string count = std::to_string(n);
    if (count.size() < 4) count.resize(4, ' ');
    steps.push_back({true, "\rLine " + count, n * gap_us});
    if (n % 37 == 0) steps.push_back({true, " Found " + std::to_string(++found), n * gap_us});
  }
  steps.push_back({false, "\nDone\n", (lines + 1) * gap_us});
  return steps;
}

TEST(ProgressLine, FastCountersAreWrittenAFewTimesAndEndOnTheLastFigure) {
  // 20,000 lines in 20 ms: the first figure, then the last one before "Done".
  EXPECT_EQ(check(list_run(20000, 1)), 1);
  // 20,000 lines in 2 s: about 20 times a second.
  const int writes = check(list_run(20000, 100));
  EXPECT_GE(writes, 39);
  EXPECT_LE(writes, 41);
}

TEST(ProgressLine, SlowCountersAreEachWritten) {
  // The find comes with its line, and is written with the next one.
  EXPECT_EQ(check(list_run(50, kInterval)), 50);
}

TEST(ProgressLine, ShorterTextsOverOlderOnesAndOtherTextBetween) {
  std::vector<Step> steps = {{false, "\n", 0},
                             {true, "\rMessage C:\\Netmail\\123.Msg         ", 1},
                             {true, "\rMessage C:\\Netmail\\9.Msg         ", 2},
                             {false, "\nArea 1 FOO.ZIP: No description -> Foo", 3},
                             {true, "\rLine 1   ", 4},
                             {true, " Found 1", 5},
                             {true, "\rLine 2   ", 6},
                             {false, " and text behind it", 7},
                             {true, "\rLine 9999", 8},
                             {true, "\rLine 10000", 9},
                             {false, "\n", 10}};
  check(steps);
}

TEST(ProgressLine, WhatCannotBeFollowedGoesOutAsItIs) {
  ProgressLine line(kInterval);
  // Before the first line break the line is not known (a banner may stand there).
  EXPECT_EQ(line.progress("\rLine 1   ", 1), "\rLine 1   ");
  EXPECT_EQ(line.progress("\rLine 2   ", 2), "\rLine 2   ");
  line.written("\n");
  EXPECT_EQ(line.progress("\rLine 3   ", 3), "\rLine 3   ");
  EXPECT_EQ(line.progress("\rLine 4   ", 4), "");
  // A tab: what is held first, then the text itself; so until the next line break.
  EXPECT_EQ(line.progress("\rLine\t5", 5), "\rLine 4   \rLine\t5");
  EXPECT_EQ(line.progress("\rLine 6   ", 6), "\rLine 6   ");
  line.written("x\n");
  EXPECT_EQ(line.progress("\rLine 7   ", 7), "");  // the interval since Line 3 is not over
  EXPECT_EQ(line.progress("\rLine 8   ", 8), "");
  EXPECT_EQ(line.pending(), "\rLine 8   ");
  EXPECT_EQ(line.pending(), "");
  // A line too long to follow.
  EXPECT_EQ(line.progress(std::string(2000, 'x'), 9), std::string(2000, 'x'));
  std::vector<Step> steps = {{false, "\n", 0}, {true, "\rA\tB", 1}, {true, "\rC", 2}, {false, "\n", 3}};
  check(steps);
}

}  // namespace
