// SPDX-License-Identifier: GPL-2.0-or-later
// The foreign lists' matching rule walked entry by entry: what the work
// list's index must find, for the tests and the fuzz target alike.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "common/file_name.h"
#include "common/text.h"
#include "tarneler/apply/file_entry.h"

// The first entry without a description whose key (its name as a list
// writes it, in quotes when it holds a blank or a quote, or with `noext` a
// name without them before its '.') begins the line and is followed there by
// a blank, a tab, the line's end (or, with `noext`, a '.').
inline file_entry* plain_walk(EntryList& work, std::string_view line, bool noext) {
  for (file_entry& e : work) {
    if (e.found) continue;
    const std::string written = written_name(e.name);
    std::string_view key = written;
    if (noext && written == e.name) key = key.substr(0, key.find('.'));
    if (!starts_ignoring_case(line, key)) continue;
    if (line.size() == key.size()) return &e;
    const char next = line[key.size()];
    if (next == ' ' || next == '\t' || next == '\n' || (noext && next == '.')) return &e;
  }
  return nullptr;
}

// The place of an entry in the work list; work.size() for none.
inline std::size_t ordinal(const EntryList& work, const file_entry* e) {
  std::size_t n = 0;
  for (const file_entry& x : work) {
    if (&x == e) return n;
    ++n;
  }
  return n;
}
