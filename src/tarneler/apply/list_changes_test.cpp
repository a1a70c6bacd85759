// SPDX-License-Identifier: GPL-2.0-or-later
#include "tarneler/apply/list_changes.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "captured_console.h"

namespace {

// A plan of steps in files.bbs 0 and 1, each with the change line planned.
Plan plan_of(const std::vector<std::pair<std::size_t, std::string>>& steps) {
  Plan plan;
  for (const auto& [list, line] : steps) {
    PlanStep step;
    step.list = list;
    step.change_line = line;
    plan.steps.push_back(step);
  }
  return plan;
}

// The ordinals of the plan's steps in files.bbs 0.
std::vector<std::size_t> steps_of_the_first_list(const Plan& plan) {
  std::vector<std::size_t> own;
  for (std::size_t s = 0; s < plan.steps.size(); ++s)
    if (plan.steps[s].list == 0) own.push_back(s);
  return own;
}

TEST(ListChanges, TellTheLinesNotedWhetherOrNotTheyAreThePlannedOnes) {
  // The first list owns ordinals 0, 2, 3 and 4. Step 2 plans no line, so it may go by unnoted;
  // step 1 is the other list's and must never show.
  const Plan plan = plan_of({{0, "a"}, {1, "other list"}, {0, ""}, {0, "b"}, {0, "c"}});
  const struct {
    const char* label;
    std::vector<std::pair<std::size_t, std::string>> notes;  // step, line
    std::string text;
  } cases[] = {
      {"as planned", {{0, "a"}, {3, "b"}, {4, "c"}}, "\na\nb\nc"},
      {"none where none was planned", {}, ""},
      {"one line otherwise", {{0, "a"}, {3, "B"}, {4, "c"}}, "\na\nB\nc"},
      {"a planned line in the middle missing", {{0, "a"}, {4, "c"}}, "\na\nc"},
      {"the last planned line missing", {{0, "a"}, {3, "b"}}, "\na\nb"},
      {"the first planned line missing", {{3, "b"}, {4, "c"}}, "\nb\nc"},
      {"a line where none was planned", {{0, "a"}, {2, "new"}, {3, "b"}, {4, "c"}}, "\na\nnew\nb\nc"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ListChanges changes;
    changes.begin(plan, steps_of_the_first_list(plan));
    // The step is handed over by reference out of `plan` itself, as note() works out its ordinal
    // from its address.
    for (const auto& [step, line] : c.notes) changes.note(plan.steps[step], line);
    // With "b" left out, the note of step 4 passes the empty step 2 but stops at step 3, so "\na"
    // is copied and "\nc" appended. With only "c" left out, nothing is copied: the text ends at
    // the last step matched.
    EXPECT_EQ(changes.text(), c.text);
    CapturedConsole console;
    changes.say_them();
    // The console must get the same bytes whether the lines are shown one by one from the plan or
    // as one kept text.
    EXPECT_EQ(console.out(), c.text);
  }
}

TEST(ListChanges, AReplacedTextIsShownInstead) {
  const Plan plan = plan_of({{0, "a"}, {0, "b"}});
  ListChanges changes;
  changes.begin(plan, steps_of_the_first_list(plan));
  changes.note(plan.steps[0], "a");
  changes.note(plan.steps[1], "b");
  // Both notes matched, so without this the text would be "\na\nb".
  changes.replace("\nagain");
  EXPECT_EQ(changes.text(), "\nagain");
  // Begun anew, it tells the steps' lines again.
  changes.begin(plan, steps_of_the_first_list(plan));
  changes.note(plan.steps[0], "a");
  // Had begin() left next_ at 2, step 0 would find no match and the text would be "\na\nb\na".
  // Step 1 is not noted this time, so its planned "b" stays out.
  EXPECT_EQ(changes.text(), "\na");
}

}  // namespace
