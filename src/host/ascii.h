// SPDX-License-Identifier: GPL-2.0-or-later
// Case in texts of code page 437, as DOS knows it: only the letters A-Z and
// a-z have a case; the bytes from 0x80 (the accented letters among them) are
// compared exactly. Inline: the lists' matchers fold every byte they read.
#pragma once

#include <string>
#include <string_view>

namespace host::ascii {

constexpr bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }
constexpr bool is_lower(char c) { return c >= 'a' && c <= 'z'; }
constexpr bool is_letter(char c) { return is_upper(c) || is_lower(c); }
constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }

constexpr char upper(char c) { return is_lower(c) ? char(c - 'a' + 'A') : c; }
constexpr char lower(char c) { return is_upper(c) ? char(c - 'A' + 'a') : c; }

// The text with its letters upper-cased: the key that case-blind look-ups use.
inline std::string upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = upper(c);
  return out;
}

// True when `text` begins with `prefix`, case ignored.
constexpr bool starts_ignoring_case(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (upper(text[i]) != upper(prefix[i])) return false;
  return true;
}

constexpr bool equal_ignoring_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && starts_ignoring_case(a, b);
}

}  // namespace host::ascii
