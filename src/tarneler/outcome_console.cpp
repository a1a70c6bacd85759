// SPDX-License-Identifier: GPL-2.0-or-later
#include "tarneler/outcome_console.h"

#include "common/console.h"
#include "common/fatal.h"

namespace {

const char* left_unread_because(OutcomeReason reason) {
  return reason == OutcomeReason::AreaWithoutDirectory ? "an area without a directory" : "an area passed over";
}

}  // namespace

void say_outcome(const OutcomeRecord& r) {
  switch (r.kind) {
    case OutcomeKind::FinishingJournal:
      sayf("\nFinishing the work of %s left by an interrupted run", r.what.c_str());
      return;
    case OutcomeKind::NoJournalToDrop: sayf("\nNo journal %s - nothing to drop", r.path.c_str()); return;
    case OutcomeKind::JournalMovedAside:
      sayf("\nThe journal %s is moved aside to %s", r.path.c_str(), r.target.c_str());
      if (r.what.empty()) say("\nWhat it was for cannot be read from it");
      else sayf("\nIt was for %s - look over its areas and run it again", r.what.c_str());
      return;
    case OutcomeKind::ReplyLeftUnread:
      sayf("\nMessage %s has answers for %s - left unread", r.what.c_str(), left_unread_because(r.reason));
      return;
  }
}

std::string stop_text(const Stop& stop) {
  const char* path = stop.path.c_str();
  switch (stop.reason) {
    case StopReason::None: return {};
    case StopReason::JournalNotRead: return format("\nCannot read the journal %s", path);
    case StopReason::JournalDamaged: return format("\nThe journal %s is damaged - nothing of it is done", path);
    case StopReason::JournalNotMovedAside: return format("\nCannot move the journal %s aside", path);
  }
  return {};
}

void end_on(const Stop& stop) {
  if (stop) fail(stop_text(stop));
}
