// SPDX-License-Identifier: GPL-2.0-or-later
// The foreign list index against a plain walk of the work list: for every
// line both must name the same entry, also as entries take descriptions and
// pass later lines on.
//
// Input: one byte of flags (bit 0: -NOEXT), then the entries' names, one a
// line (a name beginning with '*' comes with a description already), an empty
// line, and then the list lines.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "common/text.h"
#include "tarneler/apply/file_entry.h"
#include "tarneler/adoption/work_index.h"
#include "../tests/work_walk.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const bool noext = data[0] & 1;
  std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  std::vector<std::string_view> names, lines;
  bool in_names = true;
  while (!rest.empty()) {
    std::size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end == std::string_view::npos ? rest.size() : end + 1);
    rest.remove_prefix(line.size());
    std::string_view bare = line.substr(0, line.size() - (line.ends_with('\n') ? 1 : 0));
    if (in_names && bare.empty()) {
      in_names = false;
      continue;
    }
    (in_names ? names : lines).push_back(in_names ? bare : line);
  }
  if (names.size() > 200) return 0;

  EntryList work, model;
  for (std::string_view n : names) {
    file_entry e;
    if (n.starts_with('*')) {
      e.found = true;
      n.remove_prefix(1);
    }
    e.name = std::string(n);
    work.push_back(e);
    model.push_back(e);
  }
  WorkIndex index(work, noext);
  for (std::string_view line : lines) {
    file_entry* got = index.match(line);
    file_entry* want = plain_walk(model, line, noext);
    if (ordinal(work, got) != ordinal(model, want)) std::abort();
    if (got) got->found = want->found = true;  // adopted: the next line of the key goes on
  }
  return 0;
}
