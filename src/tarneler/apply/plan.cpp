// SPDX-License-Identifier: GPL-2.0-or-later
#include "tarneler/apply/plan.h"

#include "common/console.h"

std::string step_outcome(const PlanStep& step) {
  const char* name = step.name.c_str();
  if (step.kind == PlanStep::Kind::Kill)
    return step.failed ? format("File '%s' could not be killed in area %d - its line stays", name, step.area)
                       : format("Area %d %s: killed", step.area, name);
  return step.failed
             ? format("File '%s' could not be moved to area %d - its line stays in area %d", name, step.move_to, step.area)
             : format("Area %d %s: moved to area %d%s", step.area, name, step.move_to, step.unmapped.c_str());
}

// The console's word for the continuation lines of an entry.
std::string more_lines(std::size_t n) {
  if (n == 0) return {};
  return format(" (+%zu %s)", n, n == 1 ? "line" : "lines");
}

// The entry's continuation lines are these, the last line's line feed aside.
bool same_further_lines(const ListEdit::Entry& entry, const std::vector<std::string>& further) {
  if (entry.size() != further.size() + 1) return false;
  for (std::size_t i = 0; i < further.size(); ++i) {
    std::string_view was = entry[i + 1], now = further[i];
    if (was.ends_with('\n')) was.remove_suffix(1);
    if (now.ends_with('\n')) now.remove_suffix(1);
    if (was != now) return false;
  }
  return true;
}

ListEdit::Entry carried_entry(const PlanStep& step) {
  ListEdit::Entry entry;
  for (std::size_t at = 0; at < step.carried.size();) {
    std::size_t lf = step.carried.find('\n', at);
    std::size_t end = lf == std::string::npos ? step.carried.size() : lf + 1;
    entry.push_back(step.carried.substr(at, end - at));
    at = end;
  }
  return entry;
}
