// SPDX-License-Identifier: GPL-2.0-or-later
#include "common/escaped.h"

namespace {

// Makes control bytes visible. Escaping and detection share one test, so they differ only on the
// backslash, which is escaped but is no control byte.
bool is_control(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }

}  // namespace

bool has_control_byte(std::string_view text) {
  for (char c : text)
    if (is_control(c)) return true;
  return false;
}

std::string escaped(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      // Doubled, so that a backslash and an n in the input are not read as an escaped line feed.
      case '\\': out += "\\\\"; break;
      default:
        if (is_control(c)) {
          const auto b = static_cast<unsigned char>(c);
          out += "\\x";
          out += kHex[b >> 4];
          out += kHex[b & 0xF];
        } else {
          out += c;
        }
    }
  }
  return out;
}
