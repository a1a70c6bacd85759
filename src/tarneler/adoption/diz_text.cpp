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

std::string clean_diz(std::string_view raw, std::size_t width, bool* cut_off) {
  if (cut_off) *cut_off = false;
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
  if (cut_off) *cut_off = true;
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

std::vector<std::string> diz_lines(std::string_view raw, std::size_t width, std::size_t most, bool* cut) {
  if (cut) *cut = false;
  if (std::size_t end = raw.find(kCtrlZ); end != std::string_view::npos) raw = raw.substr(0, end);
  std::vector<std::string> lines;
  bool empty_due = false;
  for (std::size_t at = 0; at < raw.size() && lines.size() < most;) {
    std::size_t end = raw.find_first_of("\r\n", at);
    if (end == std::string_view::npos) end = raw.size();
    bool line_cut = false;
    std::string line = clean_diz(raw.substr(at, end - at), width, &line_cut);
    at = end;
    if (at < raw.size() && raw[at] == '\r') ++at;
    if (at < raw.size() && raw[at] == '\n' && (at == end || raw[at - 1] == '\r')) ++at;
    if (line.empty()) {
      empty_due = !lines.empty();
      continue;
    }
    if (empty_due) {
      if (lines.size() + 2 > most) break;  // the empty line would end the description
      lines.emplace_back();
    }
    empty_due = false;
    if (cut && line_cut) *cut = true;
    lines.push_back(std::move(line));
  }
  return lines;
}
