// SPDX-License-Identifier: GPL-2.0-or-later
#include "tarneler/apply/file_entry.h"


void dl_store(EntryList& work, file_entry entry) { work.push_back(std::move(entry)); }

std::string copy_filename(std::string_view line) {
  std::size_t end = 0;
  while (end < line.size() && line[end] != ' ' && line[end] != '\n') ++end;
  return std::string(line.substr(0, end));
}

namespace {

bool holds_no_odd_byte(std::string_view name) {
  for (char c : name) {
    auto b = static_cast<unsigned char>(c);
    if (c == '\\' || c == '/' || c == ':' || c == ' ' || b < 0x20 || b == 0x7F) return false;
  }
  return true;
}

}  // namespace

bool is_plain_name(std::string_view name) {
  if (name.empty() || name.size() > 12 || name == "." || name == "..") return false;
  return holds_no_odd_byte(name);
}

bool is_plain_but_long(std::string_view name) { return name.size() > 12 && holds_no_odd_byte(name); }
