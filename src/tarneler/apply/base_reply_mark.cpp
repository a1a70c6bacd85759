// SPDX-License-Identifier: GPL-2.0-or-later
#include "tarneler/apply/base_reply_mark.h"

#include "common/base_access.h"
#include "tarneler/apply/outcome.h"

namespace {

bool note_gone(const std::string& what, const BaseReply& reply, OutcomeSink& outcomes) {
  outcomes.note({.kind = OutcomeKind::BaseReplyGone, .what = what, .path = reply.shown});
  return false;
}

// The reply as the base holds it now; false when it is gone, noted unless
// that is what was to be (`gone_is_done`).
bool find_again(const std::string& what, const BaseReply& reply, base::MessageBase& b, base::Listed& found,
                OutcomeSink& outcomes, bool gone_is_done = false) {
  base::Status s = b.open();
  if (s.ok()) s = b.find(reply.ref, found);
  if (s.outcome == base::Outcome::Gone) return gone_is_done ? false : note_gone(what, reply, outcomes);
  if (!s.ok()) stop_run(Stop{.reason = StopReason::BaseReplyNotWritten, .path = what, .detail = s.text()});
  return true;
}

// A base another program still holds after the wait ends the run, the unit
// kept in the journal for the next.
void check(const std::string& what, const BaseReply& reply, const base::Status& s) {
  if (s.outcome == base::Outcome::InUse) stop_run(Stop{.reason = StopReason::BaseInUse, .path = reply.shown});
  if (!s.ok()) stop_run(Stop{.reason = StopReason::BaseReplyNotWritten, .path = what, .detail = s.text()});
}

}  // namespace

void mark_base_reply(const std::string& what, const BaseReply& reply, bool dry_run, OutcomeSink& outcomes,
                     bool killing) {
  if (dry_run) return;
  base::MessageBase b(reply.kind, reply.base);
  base::Listed found;
  // Under -K a Squish reply is gone once the run that was stopped deleted it.
  if (!find_again(what, reply, b, found, outcomes, killing && reply.kind == NetmailKind::Squish)) return;
  // Deleted unread: by another program, which a packer follows.
  if (found.deleted && !found.message.received) {
    note_gone(what, reply, outcomes);
    return;
  }
  // Marked (and perhaps deleted) already by the run that was stopped.
  if (found.message.received) return;
  check(what, reply, change_base_waiting(reply.shown, [&](int wait) { return b.mark_received(found.ref, wait); }));
}

void kill_base_reply(const std::string& what, const BaseReply& reply, bool dry_run, OutcomeSink& outcomes) {
  outcomes.note({.kind = OutcomeKind::ReplyKilled, .what = what});
  if (dry_run) return;
  base::MessageBase b(reply.kind, reply.base);
  base::Listed found;
  if (reply.kind == NetmailKind::Squish) {
    // Gone already: deleted by the run that was stopped. The delete is asked
    // for all the same, since it finishes one that a power cut stopped.
    const base::Status s = change_base_waiting(reply.shown, [&](int wait) { return b.remove(reply.ref, wait); });
    if (s.outcome != base::Outcome::Gone) check(what, reply, s);
    return;
  }
  if (!find_again(what, reply, b, found, outcomes) || found.deleted) return;
  check(what, reply, change_base_waiting(reply.shown, [&](int wait) { return b.remove(found.ref, wait); }));
}
