// SPDX-License-Identifier: GPL-2.0-or-later
#include "common/console.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "captured_console.h"

namespace {

// What printf gives for a counter: the label (cut at 32 bytes), then the
// count left-aligned in `width` columns.
std::string printf_counter(const std::string& label, unsigned long long count, int width) {
  char buf[128];
  int n = std::snprintf(buf, sizeof buf, "%.32s%-*llu", label.c_str(), width, count);
  return std::string(buf, std::size_t(n));
}

// A counter is kept as text and counted on in place; whatever the order of
// the calls, each prints what printf would.
TEST(ProgressCounter, PrintsWhatPrintfGives) {
  struct Step {
    std::string label;
    unsigned long long count;
    int width;
  };
  std::vector<Step> steps;
  // Every carry up to five digits, with a second counter in between now and then.
  for (unsigned long long n = 0; n <= 100010; ++n) {
    steps.push_back({"\rLine ", n, 4});
    if (n % 37 == 0) steps.push_back({" Found ", n / 37 + 1, 0});
  }
  const std::vector<Step> odd = {
      {"\rLine ", 5, 4},            // back
      {"\rLine ", 5, 4},            // the same again
      {"\rLine ", 6, 8},            // one more, in another width
      {"\rLine ", 7, 2},            //
      {"\rLinE ", 8, 2},            // one more, a label of the same length
      {"\rLine ", 9999, 4},         // the width filled
      {"\rLine ", 10000, 4},        // and passed
      {"\rLine ", 10001, 4},
      {"\rA ", 1, 0},               // three counters in turns
      {"\rB ", 1, 0},
      {"\rC ", 1, 0},
      {"\rA ", 2, 0},
      {"\rB ", 2, 0},
      {"\rC ", 2, 0},
      {"", 1, 3},                   // no label
      {"", 2, 3},
      {std::string(40, 'x'), 1, 0},  // a label cut
      {std::string(40, 'x'), 2, 0},
      {std::string(32, 'x') + "y", 3, 0},
      {"\rLine ", ULLONG_MAX - 1, 4},
      {"\rLine ", ULLONG_MAX, 4},
      {"\rLine ", 0, 4},            // one more than the largest
      {"\rLine ", 1, 4},
  };
  steps.insert(steps.end(), odd.begin(), odd.end());

  CapturedConsole console;
  std::string expected;
  for (const Step& s : steps) {
    progress(s.label, s.count, s.width);
    expected += printf_counter(s.label, s.count, s.width);
  }
  // A label in a buffer that is used again with other text.
  std::string label = "\rLine ";
  progress(label, 41, 4);
  label[1] = 'X';
  progress(label, 42, 4);
  expected += "\rLine 41  \rXine 42  ";
  EXPECT_EQ(console.out(), expected);
}

}  // namespace

#include <chrono>

#include "host/terminal.h"
#include "terminal_fixture.h"

namespace {

std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// On a terminal the counters of a long list are written a few times a second
// and end on their last figure; into a pipe every one is written.
TEST(ProgressCounter, OnATerminalAFewTimesASecondAndTheLastFigureShown) {
  for (bool terminal : {true, false}) {
    SCOPED_TRACE(terminal ? "terminal" : "pipe");
    host::TerminalMode mode;
    mode.screen = terminal;
    mode.interactive = terminal;
    host::fix_terminal_mode(mode);
    std::string out;
    double seconds = 0;
    {
      CapturedConsole console;
      host::videoinit();
      say("\nReading\n");
      const auto start = std::chrono::steady_clock::now();
      for (unsigned n = 1; n <= 200000; ++n) {
        progress("\rLine ", n, 4);
        if (n % 1000 == 0) progress(" Found ", n / 1000, 0);
      }
      seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      say("\nDone\n");
      out = console.out();
    }
    host::fix_terminal_mode(std::nullopt);
    EXPECT_FALSE(host::console_is_on_terminal());  // with the sink that was in use before
    const std::size_t writes = occurrences(out, "\rLine ");
    if (terminal) {
      // Each write is the line whole, then, with " Found" behind the cursor, the line up to it.
      EXPECT_LE(writes, 2 * (3 + std::size_t(seconds * 20))) << seconds << " s";
      EXPECT_NE(out.find("\rLine 200000 Found 200\nDone\n"), std::string::npos) << out.substr(out.size() - 80);
    } else {
      EXPECT_EQ(writes, 200000u);
      EXPECT_NE(out.find("\rLine 200000 Found 200\nDone\n"), std::string::npos);
    }
  }
}

}  // namespace
