// SPDX-License-Identifier: GPL-2.0-or-later
// Bounds on what one line of outside input may take: a line of a list, a
// reply or the configuration is read up to the reader's longest line, and a
// description that goes into a files.bbs is cut at a word to what the board
// takes. Either is said on the console, so that the sysop knows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace host {
class TextReader;
}

// The longest description of an answer or of another system's list: more
// than any board shows, little enough that a files.bbs stays readable.
constexpr std::size_t kLongestDescription = 4 * 1024;

// Cuts `text` to at most `width` bytes at the last blank that keeps it within
// them, the blanks before the cut dropped; a first word longer than `width`
// is cut inside, never within a UTF-8 character. True when it was cut.
bool cut_at_word(std::string& text, std::size_t width);

// Sets the reader to cut its lines at host::TextReader::kLongestLine and,
// after each read, names the first line it cut, once per file:
// "\nLine %llu of %s is longer than 64 KB - cut there, its rest passed over\n".
class LongLineNote {
 public:
  // `shown` is the file as the console shows it.
  LongLineNote(host::TextReader& in, std::string shown);
  // After each line read; `line` is its number in the file, from 1.
  void after_read(std::uint64_t line);
  bool said() const { return said_; }

 private:
  const host::TextReader& in_;
  std::string shown_;
  bool said_ = false;
};
