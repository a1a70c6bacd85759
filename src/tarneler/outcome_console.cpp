// SPDX-License-Identifier: GPL-2.0-or-later
#include "tarneler/outcome_console.h"

#include "common/console.h"
#include "common/fatal.h"
#include "common/text.h"
#include "host/file_errors.h"

namespace {

const char* left_unread_because(OutcomeReason reason) {
  switch (reason) {
    case OutcomeReason::AreaWithoutDirectory: return "an area without a directory";
    case OutcomeReason::NameRefused: return "names its area refuses";
    case OutcomeReason::FileLeft: return "files that could not be moved or killed";
    default: return "an area passed over";
  }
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
    case OutcomeKind::BaseReplyKept:
      sayf("\nKill %s: kept in the Squish base, marked received - a delete there is not safe against a power cut",
           r.what.c_str());
      return;
    case OutcomeKind::BaseReplyGone:
      sayf("\nMessage %s is no longer in the message base %s - nothing of it is written", r.what.c_str(),
           r.path.c_str());
      return;
    case OutcomeKind::ReplyLeftUnread:
      sayf("\nMessage %s has answers for %s - left unread", r.what.c_str(), left_unread_because(r.reason));
      return;
    case OutcomeKind::Killing: sayf("\nKilling file %s", r.path.c_str()); return;
    case OutcomeKind::Killed: sayf("\nArea %d %s: killed", r.area, r.name.c_str()); return;
    case OutcomeKind::KillFailed:
      sayf("\nFile '%s' could not be killed in area %d - its line stays", r.name.c_str(), r.area);
      return;
    case OutcomeKind::Moving: sayf("\nMoving %s to %s", r.path.c_str(), r.target.c_str()); return;
    case OutcomeKind::Moved:
      sayf("\nArea %d %s: moved to area %d%s", r.area, r.name.c_str(), r.to_area, r.note.c_str());
      return;
    case OutcomeKind::MoveFailed:
      sayf("\nFile '%s' could not be moved to area %d - its line stays in area %d", r.name.c_str(), r.to_area,
           r.area);
      return;
    case OutcomeKind::BothKept:
      sayf("\nFile '%s' in area %d is not the copy of area %d's - both kept", r.name.c_str(), r.to_area, r.area);
      return;
    case OutcomeKind::UpdatingFromMoves: say("\nUpdating Files.Bbs from moved files"); return;
    case OutcomeKind::Saving: sayf("\nSaving %s back to disk\n", r.path.c_str()); return;
    case OutcomeKind::ReplyKilled: sayf("\nKill %s", r.what.c_str()); return;
  }
}

// The system's words for the host's error, and where a DOS path that is not
// there was looked for.
std::string stop_reason_text(const Stop& stop) {
  std::string reason = host::error_text(stop.error);
  if (!stop.looked_for.empty()) reason += " - looked for at " + shown(stop.looked_for);
  return reason;
}

std::string stop_text(const Stop& stop) {
  const char* path = stop.path.c_str();
  const std::string why = stop_reason_text(stop);
  switch (stop.reason) {
    case StopReason::None: return {};
    case StopReason::JournalNotRead: return format("\nCannot read the journal %s", path);
    case StopReason::JournalDamaged: return format("\nThe journal %s is damaged - nothing of it is done", path);
    case StopReason::JournalNotMovedAside: return format("\nCannot move the journal %s aside", path);
    case StopReason::JournalNotWritten: return format("\nCannot write the journal %s: %s\n", path, why.c_str());
    case StopReason::JournalNotRemoved: return format("\nCannot remove the journal %s", path);
    case StopReason::DirectoryNotWritten:
      return format("\nCannot write the directory %s: %s\n", path, why.c_str());
    case StopReason::ListNotRead: return format("\ncannot read %s: %s\n", path, why.c_str());
    case StopReason::ListNotWritten:
    case StopReason::ReceiptNotWritten: return format("\ncannot write %s: %s\n", path, why.c_str());
    case StopReason::ListKeepsChanging: return format("\n%s changes while it is written - try later", path);
    case StopReason::ReplyNotRead: return format("\nError reading '%s'", path);
    case StopReason::ReplyNotOpened: return format("\nError opening '%s': %s", path, why.c_str());
    case StopReason::ReplyNotWritten: return format("\nError writing '%s': %s", path, why.c_str());
    case StopReason::ReplyNotKilled: return format("\nError writing '%s'", path);
    case StopReason::NoMessageNumberLeft: return format("\nNo free message number left in %s\n\n", path);
    case StopReason::OutOfMemory: return kOutOfMemory;
    case StopReason::NoListOpened: return "\nNothing found in List(s) - no list could be opened\n";
    case StopReason::BaseInUse: return format("\nThe message base %s is in use - try later", path);
    case StopReason::BaseReplyNotWritten: return format("\nError writing '%s': %s", path, stop.detail.c_str());
    case StopReason::BaseReceiptNotWritten:
      return format("\nCannot write the receipt into the message base %s: %s", path, stop.detail.c_str());
  }
  return {};
}

void end_on(const Stop& stop) {
  if (stop) fail(stop_text(stop));
}
