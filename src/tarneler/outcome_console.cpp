// SPDX-License-Identifier: GPL-2.0-or-later
#include "tarneler/outcome_console.h"

#include "common/charset.h"
#include "common/console.h"
#include "common/fatal.h"
#include "common/escaped.h"
#include "common/text.h"
#include "host/file_errors.h"

namespace {

// Puts the results of a run into console text. say_outcome picks the words by a record's kind,
// sends lines about an area's files through the record's character set, and leaves the receipt
// kinds to say_receipt_outcome. Reasons are worded by small helpers that return only a phrase,
// which the caller sets into its sentence. Stops take another path: stop_text builds the whole
// message without printing it, and end_on hands that to fail. Texts begin with their own line
// break, so a new one must do so too.
const char* left_unread_because(OutcomeReason reason) {
  switch (reason) {
    case OutcomeReason::AreaWithoutDirectory: return "an area without a directory";
    case OutcomeReason::NameRefused: return "names its area refuses";
    case OutcomeReason::FileLeft: return "files that could not be moved or killed";
    default: return "an area passed over";
  }
}

// Why a reply gets no receipt.
std::string no_receipt_because(const OutcomeRecord& r) {
  // Each phrase continues "No receipt for ...: ", so it starts in lower case and has no full stop.
  // The record's fields change meaning with the reason: name holds the sender's name in one case
  // and the FMPT line in another.
  switch (r.reason) {
    case OutcomeReason::SenderNameEmpty: return "its sender's name is empty";
    case OutcomeReason::SenderNameHasControlBytes:
      return format("its sender's name '%s' holds control bytes", escaped(r.name).c_str());
    case OutcomeReason::SeveralIntlLines: return format("it has %u INTL lines", unsigned(r.count));
    case OutcomeReason::SeveralFmptLines: return format("it has %u FMPT lines", unsigned(r.count));
    case OutcomeReason::FmptNamesNoPoint:
      return format("its FMPT line '%s' names no point from 1 to 32767", escaped(r.name).c_str());
    case OutcomeReason::SenderInZoneZero: return format("the sender's address %s has zone 0", r.target.c_str());
    case OutcomeReason::SenderInNetZero: return format("the sender's address %s has net 0", r.target.c_str());
    // A reason that does not belong to a refused receipt gives an empty phrase, and the line then
    // ends after the colon.
    default: return {};
  }
}

// The receipt's addressee: the name as the console shows it, at the address.
std::string receipt_to(const OutcomeRecord& r) { return shown(r.name) + " at " + r.target; }

// The records of a reply's receipt.
void say_receipt_outcome(const OutcomeRecord& r) {
  if (r.kind == OutcomeKind::NoReceipt) {
    // The phrase is a temporary string; it lives until the whole call is done, so its c_str() is
    // valid while sayf runs.
    sayf("\nNo receipt for %s: %s", r.what.c_str(), no_receipt_because(r).c_str());
  } else if (r.kind == OutcomeKind::SenderTakenAs) {
    // Two sources are told apart: SenderFromMsgid names the MSGID, and any other reason is worded
    // as the header's net and node.
    sayf("\nThe sender of %s is taken as %s, %s", r.what.c_str(), r.target.c_str(),
         r.reason == OutcomeReason::SenderFromMsgid ? "the sender's address in its MSGID"
                                                    : "its header's net and node in the own zone");
  } else if (r.kind == OutcomeKind::SenderByIntl) {
    // new_text is the sender by the INTL line, which is the one that holds, and old_text the one
    // by the header; swapping them would reverse the message.
    sayf("\nThe INTL line of %s names the sender %s, its header %s - the INTL line holds", r.what.c_str(),
         r.new_text.c_str(), r.old_text.c_str());
  } else if (r.kind == OutcomeKind::ReceiptWouldBeWritten) {
    sayf("\nA receipt to %s would be written", receipt_to(r).c_str());
  } else if (r.kind == OutcomeKind::ReceiptWritten) {
    sayf("\nReceipt to %s written as %s", receipt_to(r).c_str(), r.path.c_str());
  }
}

}  // namespace

// The switch has no default, so a compiler that checks switches over enums can report a kind
// without a case. At run time such a kind would print nothing.
void say_outcome(const OutcomeRecord& r) {
  // A file's texts, its name and its path are in its area's set.
  auto in_set = [&](const std::string& line) { say_text(line, r.charset); };
  switch (r.kind) {
    case OutcomeKind::FinishingJournal:
      sayf("\nFinishing the work of %s left by an interrupted run", r.what.c_str());
      return;
    case OutcomeKind::NoJournalToDrop: sayf("\nNo journal %s - nothing to drop", r.path.c_str()); return;
    case OutcomeKind::JournalMovedAside:
      sayf("\nThe journal %s is moved aside to %s", r.path.c_str(), r.target.c_str());
      // An empty what means that the journal did not tell which message it was for, so the advice
      // to run that one again is replaced.
      if (r.what.empty()) say("\nWhat it was for cannot be read from it");
      else sayf("\nIt was for %s - look over its areas and run it again", r.what.c_str());
      return;
    case OutcomeKind::BaseReplyGone:
      sayf("\nMessage %s is no longer in the message base %s - nothing of it is written", r.what.c_str(),
           r.path.c_str());
      return;
    case OutcomeKind::ReplyLeftUnread:
      sayf("\nMessage %s has answers for %s - left unread", r.what.c_str(), left_unread_because(r.reason));
      return;
    case OutcomeKind::Killing: in_set(format("\nKilling file %s", r.path.c_str())); return;
    case OutcomeKind::Killed: in_set(format("\nArea %d %s: killed", r.area, r.name.c_str())); return;
    case OutcomeKind::KillFailed:
      in_set(format("\nFile '%s' could not be killed in area %d - its line stays", r.name.c_str(), r.area));
      return;
    case OutcomeKind::Moving: in_set(format("\nMoving %s to %s", r.path.c_str(), r.target.c_str())); return;
    case OutcomeKind::Moved:
      // The note follows the area number directly and must bring its own leading space: area 4,
      // to_area 7 and the note " (1 character ...)" give "moved to area 7 (1 character ...)".
      in_set(format("\nArea %d %s: moved to area %d%s", r.area, r.name.c_str(), r.to_area, r.note.c_str()));
      return;
    case OutcomeKind::MoveFailed:
      // The target area comes before the source area in this sentence, so the arguments are not in
      // the order used for Moved.
      in_set(format("\nFile '%s' could not be moved to area %d - its line stays in area %d", r.name.c_str(), r.to_area,
                    r.area));
      return;
    case OutcomeKind::BothKept:
      in_set(format("\nFile '%s' in area %d is not the copy of area %d's - both kept", r.name.c_str(), r.to_area,
                    r.area));
      return;
    case OutcomeKind::UpdatingFromMoves: say("\nUpdating Files.Bbs from moved files"); return;
    case OutcomeKind::Saving: in_set(format("\nSaving %s back to disk\n", r.path.c_str())); return;
    case OutcomeKind::ReplyKilled: sayf("\nKill %s", r.what.c_str()); return;
    case OutcomeKind::ReadingList: in_set(format("\nReading %s", r.path.c_str())); return;
    case OutcomeKind::MakingNewList:
      sayf("\nCannot open %s", r.path.c_str());
      say("\nMaking a new one");
      return;
    case OutcomeKind::NoReceipt:
    case OutcomeKind::SenderTakenAs:
    case OutcomeKind::SenderByIntl:
    case OutcomeKind::ReceiptWouldBeWritten:
    case OutcomeKind::ReceiptWritten: return say_receipt_outcome(r);
    case OutcomeKind::DirectoryPassedOver:
      sayf("\n'%s' in area %d is a directory - passed over", r.name.c_str(), int(r.area));
      return;
  }
}

// The system's words for the host's error, and where a DOS path that is not
// there was looked for.
std::string stop_reason_text(const Stop& stop) {
  std::string reason = host::error_text(stop.error);
  // looked_for is added only when it is set; it shows the host path next to the DOS path that the
  // message already names.
  if (!stop.looked_for.empty()) reason += " - looked for at " + shown(stop.looked_for);
  return reason;
}

// Builds the text without side effects, so it can be compared or stored before end_on uses it. The
// line breaks at the end differ from case to case and are part of the text.
std::string stop_text(const Stop& stop) {
  // Points into stop.path, which the caller keeps alive for the whole call; the returned string
  // has its own copy.
  const char* path = stop.path.c_str();
  // Worked out ahead of the switch for all reasons, though only the cases that print a system
  // error use it.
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
    // Both fall into one text, since a list and a receipt are each named by their path alone.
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
    // The message base cases take their explanation from detail, a ready text, and not from the
    // error number behind why.
    case StopReason::BaseReplyNotWritten: return format("\nError writing '%s': %s", path, stop.detail.c_str());
    case StopReason::BaseReceiptNotWritten:
      return format("\nCannot write the receipt into the message base %s: %s", path, stop.detail.c_str());
  }
  // Reached only by a value that matches no case; it gives the same empty text as None.
  return {};
}

void end_on(const Stop& stop) {
  // A Stop tests false when it holds no reason, so callers can pass each result here without
  // checking it first. Otherwise fail throws a Fatal that carries the text, and nothing after the
  // call runs.
  if (stop) fail(stop_text(stop));
}
