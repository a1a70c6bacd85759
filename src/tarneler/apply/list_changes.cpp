#include "tarneler/apply/list_changes.h"

#include <utility>

#include "common/console.h"

void ListChanges::begin(const Plan& plan, std::size_t list) {
  plan_ = &plan;
  list_ = list;
  next_ = 0;
  as_steps_ = true;
  own_.clear();
}

void ListChanges::note(const PlanStep& step, std::string line) {
  if (as_steps_) {
    const std::size_t k = std::size_t(&step - plan_->steps.data());
    if (steps_say_nothing(next_, k) && step.change_line == line) {
      next_ = k + 1;
      return;
    }
    keep_own();
  }
  own_ += "\n";
  own_ += line;
}

void ListChanges::replace(std::string text) {
  as_steps_ = false;
  own_ = std::move(text);
}

std::string ListChanges::text() const { return as_steps_ ? lines_before(next_) : own_; }

void ListChanges::say_them() const {
  if (!as_steps_) return say(own_);
  say({});
  for (std::size_t j = 0; j < next_; ++j)
    if (plan_->steps[j].list == list_ && !plan_->steps[j].change_line.empty()) say("\n" + plan_->steps[j].change_line);
}

bool ListChanges::steps_say_nothing(std::size_t from, std::size_t to) const {
  for (std::size_t j = from; j < to; ++j)
    if (plan_->steps[j].list == list_ && !plan_->steps[j].change_line.empty()) return false;
  return true;
}

std::string ListChanges::lines_before(std::size_t to) const {
  std::string text;
  for (std::size_t j = 0; j < to; ++j)
    if (plan_->steps[j].list == list_ && !plan_->steps[j].change_line.empty()) text += "\n" + plan_->steps[j].change_line;
  return text;
}

// The lines noted so far were the steps' own; from here on they are kept.
void ListChanges::keep_own() {
  own_ = lines_before(next_);
  as_steps_ = false;
}
