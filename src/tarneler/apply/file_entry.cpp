// SPDX-License-Identifier: GPL-2.0-or-later
#include "tarneler/apply/file_entry.h"

#include "common/file_name.h"

void dl_store(EntryList& work, file_entry entry) { work.push_back(std::move(entry)); }

std::string copy_filename(std::string_view line) {
  // A line that starts with a blank stops the loop at zero, so the name comes back empty; a tab is
  // kept.
  std::size_t end = 0;
  while (end < line.size() && line[end] != ' ' && line[end] != '\n') ++end;
  return std::string(line.substr(0, end));
}

bool is_plain_name(std::string_view name) { return is_dos_name(name); }
