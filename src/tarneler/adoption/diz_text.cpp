#include "tarneler/adoption/diz_text.h"

#include <algorithm>

namespace {

constexpr char kEscape = '\x1B';
constexpr char kCtrlZ = '\x1A';

bool is_blank_byte(unsigned char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == 0xFF; }
bool is_control(unsigned char c) { return c < 0x20 || c == 0x7F; }

// The position behind the escape sequence that begins at `at` (an ESC).
// A control sequence (ESC [) runs over parameter and intermediate bytes to its
// final byte; a byte that cannot belong to it ends it there, unread. Any other
// escape is ESC, intermediate bytes and one final byte.
std::size_t after_escape(std::string_view s, std::size_t at) {
  std::size_t i = at + 1;
  if (i < s.size() && s[i] == '[') {
    ++i;
    while (i < s.size() && static_cast<unsigned char>(s[i]) >= 0x20 && static_cast<unsigned char>(s[i]) <= 0x3F) ++i;
    if (i < s.size() && static_cast<unsigned char>(s[i]) >= 0x40 && static_cast<unsigned char>(s[i]) <= 0x7E) ++i;
    return i;
  }
  while (i < s.size() && static_cast<unsigned char>(s[i]) >= 0x20 && static_cast<unsigned char>(s[i]) <= 0x2F) ++i;
  if (i < s.size() && static_cast<unsigned char>(s[i]) >= 0x30 && static_cast<unsigned char>(s[i]) <= 0x7E) ++i;
  return i;
}

}  // namespace

std::string clean_diz(std::string_view raw, std::size_t width) {
  std::string text;
  text.reserve(std::min(raw.size(), width + 1));
  bool blank_due = false;
  for (std::size_t i = 0; i < raw.size();) {
    const unsigned char c = static_cast<unsigned char>(raw[i]);
    if (c == static_cast<unsigned char>(kCtrlZ)) break;
    if (c == static_cast<unsigned char>(kEscape)) {
      i = after_escape(raw, i);
      continue;
    }
    ++i;
    if (is_blank_byte(c)) {
      blank_due = !text.empty();
      continue;
    }
    if (is_control(c)) continue;
    if (blank_due) text += ' ';
    blank_due = false;
    text += char(c);
    // One character past the width shows whether the cut falls on a blank;
    // the rest of a long DIZ is never needed.
    if (text.size() > width) break;
  }
  if (text.size() <= width) return text;
  // text holds width + 1 characters and no blank at either end.
  std::size_t cut = width;
  if (text[cut] != ' ') {
    std::size_t blank = text.rfind(' ', cut);
    if (blank != std::string::npos && blank > 0) cut = blank;
  }
  text.resize(cut);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}
