// SPDX-License-Identifier: GPL-2.0-or-later
// The console line that progress texts overwrite ("\rLine 12  " and " Found
// 3" behind it), for a terminal, where a list of millions of lines would send
// a counter for each: the texts are taken in, and what the line shows is
// written at most once an interval, the line whole; what is held back is
// written before any other text, so that the last figure is always shown.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class ProgressLine {
 public:
  explicit ProgressLine(std::uint64_t interval_us) : interval_(interval_us) {}

  // A progress text at the time `now_us`: the text to write now, which is
  // empty when it is held back.
  std::string_view progress(std::string_view text, std::uint64_t now_us);
  // What is held back, to be written before any other text; empty when nothing is.
  std::string_view pending();
  // Any other text, written after pending(): the line follows it.
  void written(std::string_view text);

 private:
  static constexpr std::size_t kLongest = 1024;  // a longer line is not followed

  // The text onto the line. A control character other than CR and LF, or
  // too long a line, makes what it holds unknown until the next line break.
  void apply(std::string_view text);
  std::string_view render();

  std::uint64_t interval_;
  std::uint64_t last_ = 0;
  bool shown_once_ = false;
  bool known_ = false;  // what the line holds is known: from the first line break on
  bool held_ = false;   // the line differs from what was written
  std::string line_;
  std::size_t col_ = 0;
  std::string out_;
};
