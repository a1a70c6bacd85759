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

// An older journal's lines (or a test's) stand for a files.bbs that was not
// read from the disk when planned; surveyed by the rule of this run.
void survey_held_lines(Plan& plan) {
  for (PlannedList& list : plan.lists)
    if (!list.surveyed) {
      HeldLines in(list.lines);
      list.survey = ListEdit(plan.continuation, plan.checksum);
      list.survey.survey(in, WantedNames::every());
    }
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
  // Any kind but Kill is worded as a move, so Describe and Add must not come here.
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
