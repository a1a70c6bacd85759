// SPDX-License-Identifier: GPL-2.0-or-later
#include "tarneler/apply/plan.h"

#include <algorithm>

#include "common/console.h"

// An entry kept whole by a move, in the set of the area it goes to.
ListEdit::Entry in_set(ListEdit::Entry entry, Charset from, Charset to) {
  if (from == to) return entry;
  static Converters converters;
  // The name stays the disk's, as the journal's check of the carried line wants it.
  for (std::size_t i = 0; i < entry.size(); ++i) {
    std::string& line = entry[i];
    const std::size_t kept = i == 0 ? std::min(line.find_first_of(" \t\n"), line.size()) : 0;
    line = line.substr(0, kept) + converters.convert(std::string_view(line).substr(kept), from, to);
  }
  return entry;
}

void note_list_charsets(Plan& plan) {
  for (const PlanStep& step : plan.steps) {
    if (step.list < plan.lists.size()) plan.lists[step.list].charset = step.charset;
    if (step.kind == PlanStep::Kind::Move && step.target_list < plan.lists.size())
      plan.lists[step.target_list].charset = step.target_charset;
  }
}

std::string step_outcome(const PlanStep& step) {
  const char* name = step.name.c_str();
  if (step.kind == PlanStep::Kind::Kill)
    return step.failed ? format("File '%s' could not be killed in area %d - its line stays", name, step.area)
                       : format("Area %d %s: killed", step.area, name);
  return step.failed
             ? format("File '%s' could not be moved to area %d - its line stays in area %d", name, step.move_to, step.area)
             : format("Area %d %s: moved to area %d%s", step.area, name, step.move_to, step.unmapped.c_str());
}
