// SPDX-License-Identifier: GPL-2.0-or-later
#include "common/text.h"

namespace {
// Cuts, recases and reads short texts byte by byte. The cutting routines hand back views into the
// caller's text, which must outlive them, while the rest build or alter strings. cfg_string chains
// nskip and skip, and shown_path reaches fancy_str through fancy.
bool is_blank(char c) { return c == ' ' || c == '\t'; }
}  // namespace

std::string_view skip(std::string_view p) {
  size_t i = 0;
  while (i < p.size() && is_blank(p[i])) ++i;
  return p.substr(i);
}

std::string_view nskip(std::string_view p) {
  size_t i = 0;
  while (i < p.size() && !is_blank(p[i])) ++i;
  return p.substr(i);
}

std::string_view nextfield(std::string_view p, std::string& field) {
  field.clear();
  size_t i = 0;
  for (; i < p.size() && p[i] != ','; ++i) field += p[i] == '_' ? ' ' : p[i];
  // A trailing comma and no comma both leave an empty rest, so "Mon," and "Mon" look alike to the
  // caller.
  return i < p.size() ? p.substr(i + 1) : p.substr(i);
}

std::string cfg_string(std::string_view line) { return std::string(skip(nskip(line))); }

void fancy_str(std::string& s) {
  bool inside = false;
  for (char& c : s) {
    if (!host::ascii::is_letter(c)) {
      // Digits end a run too, so in "4DOS" the D opens a word and gives "4Dos".
      inside = false;
    } else if (!inside) {
      c = host::ascii::upper(c);
      inside = true;
    } else {
      c = host::ascii::lower(c);
    }
  }
}

std::string fancy(std::string s) {
  fancy_str(s);
  return s;
}

std::string shown_path(std::string_view path) {
  return path.starts_with('/') ? std::string(path) : fancy(std::string(path));
}

std::int16_t read_number16(std::string_view p) {
  size_t i = 0;
  while (i < p.size() && (p[i] == ' ' || (p[i] >= '\t' && p[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < p.size() && (p[i] == '+' || p[i] == '-')) negative = p[i++] == '-';
  std::uint32_t value = 0;  // only the low 16 bits matter, so wrapping is harmless
  for (; i < p.size() && p[i] >= '0' && p[i] <= '9'; ++i) value = value * 10u + std::uint32_t(p[i] - '0');
  // Negating modulo 2^32 keeps the low 16 bits right; 40000 is 0x9C40, which reads back as -25536.
  if (negative) value = 0u - value;
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(value & 0xFFFFu));
}

std::string shown(std::string_view name) {
  std::string s(name);
  // Without the cast, bytes from 0x80 would be negative where char is signed, and would turn into
  // '?'.
  for (char& c : s)
    if (c == '\t') c = ' ';  // typed as a blank
    else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  return s;
}

std::string_view trim_blanks_right(std::string_view p) {
  size_t n = p.size();
  while (n > 0 && is_blank(p[n - 1])) --n;
  return p.substr(0, n);
}
