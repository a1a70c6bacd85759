// SPDX-License-Identifier: GPL-2.0-or-later
// The one way a run ends in failure: the exact console text travels up to main,
// which prints it, shows the cursor and exits with code 2.
#pragma once

#include <string>

struct Fatal {
  std::string text;
};

// What both programs say when memory runs out, wherever that happens.
inline constexpr const char* kOutOfMemory = "\nOut of memory - cannot allocate!\n";

[[noreturn]] inline void fail(std::string text) { throw Fatal{std::move(text)}; }
