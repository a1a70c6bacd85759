// SPDX-License-Identifier: GPL-2.0-or-later
// The netmail directory as the programs write new messages into it.
#pragma once

#include <cstdint>
#include <string>

// The highest message number among dir*.MSG in any case (ordinary files
// only), 0 when none. `dir` ends with its separator.
std::int16_t high_msgnbr(const std::string& dir);

// Where the next message that this system writes goes. Linux tossers see
// only lower-case names and never send message 1, which they keep as their
// high-water mark; DOS programs see any name in capitals.
struct NextMessage {
  int number = 2;          // the highest number there plus one, and never 1
  bool lower_case = true;  // "12.msg", unless every message there is named "*.MSG"
  // The message's DOS path: the directory and "12.msg" or "12.MSG".
  std::string path(const std::string& dir, int n) const;
  std::string path(const std::string& dir) const { return path(dir, number); }
};

// The number and the name's case of a new message in `dir` (ending with its
// separator).
NextMessage next_netmail_message(const std::string& dir);
