// SPDX-License-Identifier: GPL-2.0-or-later
#include "common/quoted.h"

std::optional<std::size_t> quoted_length(std::string_view text) {
  for (std::size_t i = 1; i < text.size(); ++i) {
    if (text[i] != '"') continue;
    if (i + 1 < text.size() && text[i + 1] == '"') {
      ++i;  // a doubled quote is part of the text
      continue;
    }
    return i + 1;
  }
  return std::nullopt;
}

std::string unquoted(std::string_view quoted) {
  std::string text;
  const std::string_view inside = quoted.substr(1, quoted.size() - 2);
  text.reserve(inside.size());
  for (std::size_t i = 0; i < inside.size(); ++i) {
    text += inside[i];
    if (inside[i] == '"') ++i;  // the second of a doubled quote
  }
  return text;
}
