// SPDX-License-Identifier: GPL-2.0-or-later
// The plain reading of the rules of a files.bbs's entries, on every line
// held in a vector: what a ListEdit, which holds only the entries it names,
// must give. For the tests and the fuzz target of the edits.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tarneler/apply/files_bbs.h"
#include "tarneler/apply/list_edit.h"

// Holds the whole list as lines in order and works on them by index, so each edit finds its
// entries afresh through `matching` and `entry_end`. An entry is a line naming a file plus the
// lines after it that `rule` says continue it. Edits that change the number of lines must also
// shift `arrivals`, or the next arrival would land inside another entry.
struct PlainList {
  std::vector<std::string> lines;
  ContinuationRule rule;
  std::optional<std::size_t> arrivals;  // the first line of the latest arrival at the end

  std::vector<std::size_t> matching(std::string_view name, bool same_spelling) const {
    std::vector<std::size_t> found;
    for (std::size_t i = 0; i < lines.size(); ++i)
      if (line_matches(lines[i], name) && (i == 0 || !rule.continues(lines[i])) &&
          (!same_spelling || line_names_exactly(lines[i], name)))
        found.push_back(i);
    return found;
  }
  std::size_t entry_end(std::size_t i) const {
    // The step before the test keeps line `i` itself out of it, so an entry has at least one line;
    // the result is one past its last.
    for (++i; i < lines.size() && rule.continues(lines[i]);) ++i;
    return i;
  }
  void end_last_line() {
    if (!lines.empty() && !lines.back().ends_with('\n')) lines.back() += '\n';
  }
  // Replaces the entry at `i` by `entry`; gives how many lines the text grew by.
  std::ptrdiff_t replace(std::size_t i, const ListEdit::Entry& entry) {
    const std::size_t end = entry_end(i);
    // Signed, since an entry can shrink: one line in place of three gives -2.
    const std::ptrdiff_t grew = std::ptrdiff_t(entry.size()) - std::ptrdiff_t(end - i);
    lines.erase(lines.begin() + std::ptrdiff_t(i), lines.begin() + std::ptrdiff_t(end));
    lines.insert(lines.begin() + std::ptrdiff_t(i), entry.begin(), entry.end());
    return grew;
  }
  std::optional<ListEdit::Entry> change_line(std::string_view name, std::string_view description, bool same,
                                             const std::vector<std::string>& further) {
    const auto found = matching(name, same);
    if (found.empty()) return std::nullopt;
    // Copied before the loop overwrites it; the caller gets the first match's old lines, though
    // every match is changed.
    ListEdit::Entry first(lines.begin() + std::ptrdiff_t(found[0]), lines.begin() + std::ptrdiff_t(entry_end(found[0])));
    // Last match first, so a change in length leaves the earlier indexes in `found` valid.
    for (auto i = found.rbegin(); i != found.rend(); ++i) {
      ListEdit::Entry entry{files_bbs_line(name, described(lines[*i], name, description))};
      entry.insert(entry.end(), further.begin(), further.end());
      std::ptrdiff_t grew = replace(*i, entry);
      if (arrivals && *arrivals > *i) *arrivals = std::size_t(std::ptrdiff_t(*arrivals) + grew);
    }
    return first;
  }
  std::optional<ListEdit::Entry> delete_orphan(std::string_view name, bool same) {
    const auto found = matching(name, same);
    if (found.empty()) return std::nullopt;
    const std::size_t i = found[0], end = entry_end(i);
    ListEdit::Entry entry(lines.begin() + std::ptrdiff_t(i), lines.begin() + std::ptrdiff_t(end));
    lines.erase(lines.begin() + std::ptrdiff_t(i), lines.begin() + std::ptrdiff_t(end));
    if (arrivals && *arrivals > i) *arrivals -= end - i;
    return entry;
  }
  void add_entry(std::string_view name, std::string_view description, const std::vector<std::string>& further) {
    end_last_line();
    lines.push_back(files_bbs_line(name, description));
    lines.insert(lines.end(), further.begin(), further.end());
  }
  void put_arrival(std::string_view name, ListEdit::Entry entry) {
    // `entry` must not be empty.
    if (!entry.back().ends_with('\n')) entry.back() += '\n';
    const auto found = matching(name, false);
    if (!found.empty()) {
      std::ptrdiff_t grew = replace(found[0], entry);
      if (arrivals && *arrivals > found[0]) *arrivals = std::size_t(std::ptrdiff_t(*arrivals) + grew);
      return;
    }
    end_last_line();
    // A new name goes in front of the previous arrival: on four lines, A lands at 4, then B at 4,
    // pushing A to 5.
    const std::size_t at = arrivals ? *arrivals : lines.size();
    lines.insert(lines.begin() + std::ptrdiff_t(at), entry.begin(), entry.end());
    arrivals = at;
  }
  std::string text() const {
    std::string all;
    for (const std::string& line : lines) all += line;
    return all;
  }
};
