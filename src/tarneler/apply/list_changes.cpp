// SPDX-License-Identifier: GPL-2.0-or-later
#include "tarneler/apply/list_changes.h"

#include <utility>

#include "common/charset.h"
#include "common/console.h"

// Builds the text of one list's changes from the plan where it can. While each noted line equals
// its step's planned one, note() only moves next_ on, and text() and say_them() read the lines
// back from the plan. The first that differs makes keep_own() copy the matched ones into own_,
// which then grows by appending.
void ListChanges::begin(const Plan& plan, std::vector<std::size_t> own, Charset set) {
  plan_ = &plan;
  set_ = set;
  own_steps_ = std::move(own);
  next_ = 0;
  as_steps_ = true;
  own_.clear();
}

void ListChanges::note(const PlanStep& step, std::string line) {
  if (as_steps_) {
    // The ordinal comes from the address, so `step` must be an element of the plan's own vector,
    // not a copy.
    const std::size_t k = std::size_t(&step - plan_->steps.data());
    std::size_t at = next_;
    // Steps passed over must have planned no line.
    while (at < own_steps_.size() && own_steps_[at] < k && line_of(at).empty()) ++at;
    // next_ moves only on a match, so after a mismatch keep_own() copies just the lines already
    // noted.
    if (at < own_steps_.size() && own_steps_[at] == k && line_of(at) == line) {
      next_ = at + 1;
      return;
    }
    keep_own();
  }
  own_ += "\n";
  own_ += line;
}

void ListChanges::replace(std::string text) {
  // Lines noted after this are appended to the given text, until begin() is called again.
  as_steps_ = false;
  own_ = std::move(text);
}

std::string ListChanges::text() const { return as_steps_ ? lines_before(next_) : own_; }

void ListChanges::say_them() const {
  if (!as_steps_) return say_text(own_, set_);
  say({});
  for (std::size_t at = 0; at < next_; ++at)
    if (!line_of(at).empty()) say_text("\n" + std::string(line_of(at)), set_);
}

std::string ListChanges::lines_before(std::size_t to) const {
  std::string text;
  for (std::size_t at = 0; at < to; ++at)
    if (!line_of(at).empty()) {
      text += "\n";
      text += line_of(at);
    }
  return text;
}

// The lines noted so far were the steps' own; from here on they are kept.
void ListChanges::keep_own() {
  own_ = lines_before(next_);
  as_steps_ = false;
}
