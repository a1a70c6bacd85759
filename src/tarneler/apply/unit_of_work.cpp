// SPDX-License-Identifier: GPL-2.0-or-later
#include "tarneler/apply/unit_of_work.h"

#include <utility>

#include "tarneler/apply/commit.h"
#include "tarneler/apply/planner.h"

namespace {

OutcomeSink& outcomes_of(const ApplyContext& how) { return how.outcomes ? *how.outcomes : no_outcomes(); }

std::size_t carry_out_work(Plan plan, const ApplyContext& how) {
  // The new texts come out as they are written.
  settle_for_carrying_out(plan);
  plan.what = how.what;
  plan.reply = how.reply;
  plan.kill_reply = how.kill_reply;
  plan.base_reply = how.base_reply;
  // The reply's text was read before its plan: its notes come first.
  plan.notes.refused.insert(plan.notes.refused.begin(), how.notes.refused.begin(), how.notes.refused.end());
  plan.notes.unanswered.insert(plan.notes.unanswered.begin(), how.notes.unanswered.begin(), how.notes.unanswered.end());
  // Its answers for that area would be lost: a later run, with the
  // configuration mended, applies it again and finds the rest done.
  const bool keep_reply = (plan.area_without_directory || plan.area_passed_over || plan.name_refused) &&
                          (!plan.reply.empty() || plan.base_reply.in_base());
  if (plan.area_passed_over && how.passed_over) *how.passed_over = true;
  if (keep_reply) {
    plan.reply.clear();
    plan.base_reply = BaseReply{};
    plan.kill_reply = false;
  } else {
    // A reply left unread gets its receipt from the run that finishes it.
    plan.receipt = how.receipt;
  }
  plan.continuation = how.continuation;
  std::size_t written = carry_out(plan, how.journal, how.dry_run, false, outcomes_of(how));
  if (keep_reply && plan.area_without_directory)
    outcomes_of(how).note(
        {.kind = OutcomeKind::ReplyLeftUnread, .reason = OutcomeReason::AreaWithoutDirectory, .what = plan.what});
  if (keep_reply && plan.area_passed_over)
    outcomes_of(how).note(
        {.kind = OutcomeKind::ReplyLeftUnread, .reason = OutcomeReason::AreaPassedOver, .what = plan.what});
  if (keep_reply && plan.name_refused)
    outcomes_of(how).note(
        {.kind = OutcomeKind::ReplyLeftUnread, .reason = OutcomeReason::NameRefused, .what = plan.what});
  if (plan.file_left && (!plan.reply.empty() || plan.base_reply.in_base()))
    outcomes_of(how).note(
        {.kind = OutcomeKind::ReplyLeftUnread, .reason = OutcomeReason::FileLeft, .what = plan.what});
  return written;
}

}  // namespace

UnitResult process_files_bbs(const EntryList& work, const AreaTable& areas, const ApplyContext& how) {
  UnitResult result;
  result.stop = until_stopped([&] {
    result.written = carry_out_work(plan_entries(work, areas, how.continuation, outcomes_of(how), how.new_lists), how);
  });
  return result;
}

UnitResult process_files_bbs(EntryList&& work, const AreaTable& areas, const ApplyContext& how) {
  UnitResult result;
  result.stop = until_stopped([&] {
    result.written =
        carry_out_work(plan_entries(std::move(work), areas, how.continuation, outcomes_of(how), how.new_lists), how);
  });
  return result;
}
