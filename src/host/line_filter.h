// SPDX-License-Identifier: GPL-2.0-or-later
// The lines of a long list that a search can pass over unread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace host {

class TextReader;

// The texts a search over a long list looks for, case ignored as
// starts_ignoring_case() ignores it. TextReader::skip_lines() passes over the
// lines that, as read_line() gives them, begin with a byte below 0x80 and hold
// none of the texts anywhere; every other line is given.
// A board's list has millions of lines and only a few are wanted: the lines
// are not looked at one by one, the buffer is searched for the texts, each
// by two of its bytes first (the rarest-looking ones).
class LineFilter {
 public:
  // With more texts than this, or an empty one, no line is passed over.
  static constexpr std::size_t kMaxTexts = 16;
  explicit LineFilter(const std::vector<std::string_view>& texts);

 private:
  friend class TextReader;
  struct Text {
    std::string upper;           // the text, its letters upper-cased
    std::size_t first, second;   // the offsets of the two bytes compared first
  };
  // The start of the first line in [begin, end) that cannot be passed over,
  // `begin` being a line's start; a line not whole before `end` is never
  // passed over.
  const char* stop_in(const char* begin, const char* end) const;

  std::vector<Text> texts_;
  std::size_t longest_ = 0;
  bool all_ = false;  // every line may hold a text
};

}  // namespace host
