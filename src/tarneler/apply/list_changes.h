// SPDX-License-Identifier: GPL-2.0-or-later
// The console lines of the changes to one files.bbs, shown when it is saved.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "tarneler/apply/plan.h"

// Mostly the lines are the steps' own change lines in order, which are not
// held a second time for a reply of many answers; a text that comes out
// otherwise (the file changed meanwhile, a move failed) is kept whole.
class ListChanges {
 public:
  // Applying the steps of one files.bbs of `plan`, whose ordinals in the plan
  // are `own` in order, is to give its lines, in the steps' order, to note().
  // `plan` must outlive it.
  // The lines are in `set`, the files.bbs's own.
  void begin(const Plan& plan, std::vector<std::size_t> own, Charset set = Charset::CP437);
  void note(const PlanStep& step, std::string line);
  // The lines are these instead (each with its leading line break).
  void replace(std::string text);
  // The lines, each behind a line break, as one text.
  std::string text() const;
  // Shows them on the console.
  void say_them() const;

 private:
  std::string_view line_of(std::size_t at) const { return plan_->steps[own_steps_[at]].change_line; }
  std::string lines_before(std::size_t at) const;
  void keep_own();

  const Plan* plan_ = nullptr;
  std::vector<std::size_t> own_steps_;  // the list's steps, by ordinal
  std::size_t next_ = 0;                // the first of them not yet matched
  bool as_steps_ = true;
  Charset set_ = Charset::CP437;
  std::string own_;
};
