// SPDX-License-Identifier: GPL-2.0-or-later
// A files.bbs held in memory for the tests of its edits: surveyed for every
// name, changed through a ListEdit, rendered back into its lines.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tarneler/apply/list_edit.h"

struct HeldList {
  std::vector<std::string> lines;
  ListEdit edit;

  explicit HeldList(std::vector<std::string> text, ContinuationRule rule = {})
      : lines(std::move(text)), edit(std::move(rule)) {
    HeldLines in(lines);
    edit.survey(in, WantedNames::every());
  }
  // The new text whole; "<changed>" when the lines are not those surveyed.
  std::string text() const {
    HeldLines in(lines);
    std::string out;
    if (!edit.render(in, [&](std::string_view line) { out += line; })) return "<changed>";
    return out;
  }
  // The new text line by line.
  std::vector<std::string> new_lines() const {
    std::vector<std::string> out;
    const std::string all = text();
    for (std::size_t at = 0; at < all.size();) {
      std::size_t lf = all.find('\n', at);
      std::size_t end = lf == std::string::npos ? all.size() : lf + 1;
      out.push_back(all.substr(at, end - at));
      at = end;
    }
    return out;
  }
};
