// SPDX-License-Identifier: GPL-2.0-or-later
#include "tarneler/outcome_console.h"

#include "common/charset.h"
#include "common/console.h"
#include "common/counters.h"
#include "common/failure_reason.h"
#include "common/fatal.h"
#include "common/escaped.h"
#include "common/text.h"
#include "host/file_errors.h"
#include "tarneler/reply/reply_parser.h"

namespace {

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
    default: return {};
  }
}

// Where the address a receipt goes to came from.
const char* sender_from(OutcomeReason reason) {
  switch (reason) {
    case OutcomeReason::SenderFromMsgid: return "the sender's address in its MSGID";
    case OutcomeReason::SenderZoneFromMsgid: return "its header's address in the zone of its MSGID";
    case OutcomeReason::SenderInOwnZone: return "its header's address in the own zone";
    default: return "its header's net and node in the own zone";
  }
}

// The receipt's addressee: the name as the console shows it, at the address.
std::string receipt_to(const OutcomeRecord& r) { return shown(r.name) + " at " + r.target; }

// The records of a reply's receipt.
void say_receipt_outcome(const OutcomeRecord& r) {
  if (r.kind == OutcomeKind::NoReceipt) {
    sayf("\nNo receipt for %s: %s", r.what.c_str(), no_receipt_because(r).c_str());
  } else if (r.kind == OutcomeKind::SenderTakenAs) {
    sayf("\nThe sender of %s is taken as %s, %s", r.what.c_str(), r.target.c_str(), sender_from(r.reason));
  } else if (r.kind == OutcomeKind::SenderByIntl) {
    sayf("\nThe INTL line of %s names the sender %s, its header %s - the INTL line holds", r.what.c_str(),
         r.new_text.c_str(), r.old_text.c_str());
  } else if (r.kind == OutcomeKind::ReceiptWouldBeWritten) {
    sayf("\nA receipt to %s would be written", receipt_to(r).c_str());
  } else if (r.kind == OutcomeKind::ReceiptWritten) {
    sayf("\nReceipt to %s written as %s", receipt_to(r).c_str(), r.path.c_str());
  } else if (r.kind == OutcomeKind::ReceiptWrittenIntoBase) {
    sayf("\nReceipt to %s written into the message base %s", receipt_to(r).c_str(), r.path.c_str());
  }
}

// Why a file's description could not be read from inside it.
const char* unread_because(OutcomeReason reason) {
  switch (reason) {
    case OutcomeReason::ArchiveMissing: return "not found";
    case OutcomeReason::NotAnArchive: return "is not an archive";
    case OutcomeReason::ArchiveEncrypted: return "is encrypted - its description cannot be read";
    case OutcomeReason::ArchiveDamaged: return "is damaged - its description cannot be read";
    case OutcomeReason::ArchiveTooLarge: return "is too large to be searched for a description";
    default: return "holds no FILE_ID.DIZ or DESC.SDI";
  }
}

// The records of --archives. A file's line ends with its line break, so
// that the next count does not overwrite it.
void say_archive_outcome(const OutcomeRecord& r) {
  const std::string file = shown(r.path);
  const auto count = static_cast<unsigned long long>(r.count);
  switch (r.kind) {
    case OutcomeKind::LookingIntoArchives: say("\nLooking for FILE_ID.DIZ and DESC.SDI in the files\n"); return;
    case OutcomeKind::FileCounted: progress("\rFile ", r.count, 4); return;
    case OutcomeKind::FoundCounted: say_found(r.count); return;
    case OutcomeKind::FileNotLookedInto:
      sayf("\nFile '%s' %s - not looked into\n", shown(r.name).c_str(), r.note.c_str());
      return;
    case OutcomeKind::NoDirectoryToLookInto:
      sayf("\nArea %d has no directory - %s not looked into\n", int(r.area), r.name.c_str());
      return;
    case OutcomeKind::ArchiveNotRead:
      if (r.reason == OutcomeReason::ArjNotInstalled) {
        say("\nCannot read ARJ archives - install arj");
        say("\n");
      } else {
        sayf("\nFile %s of area %d %s\n", file.c_str(), int(r.area), unread_because(r.reason));
      }
      return;
    case OutcomeKind::DizReadInPart:
      sayf("\nFile %s of area %d holds a FILE_ID.DIZ of %llu KB or more - only its first %llu KB read\n", file.c_str(),
           int(r.area), count, count);
      return;
    case OutcomeKind::DizEmpty: sayf("\nFile %s of area %d holds an empty FILE_ID.DIZ\n", file.c_str(), int(r.area)); return;
    case OutcomeKind::DizDescriptionCut:
      sayf("\nFile %s of area %d holds a description longer than %llu characters - cut at a word\n", file.c_str(),
           int(r.area), count);
      return;
    case OutcomeKind::ArchivesLookedInto:
      sayf("\nDescriptions found in %llu of %llu files", count, static_cast<unsigned long long>(r.of));
      return;
    default: return;
  }
}

// The records of a file's kill or move; its name and paths are in its area's set.
void say_step_outcome(const OutcomeRecord& r) {
  std::string line;
  if (r.kind == OutcomeKind::Killing) line = format("\nKilling file %s", r.path.c_str());
  else if (r.kind == OutcomeKind::Killed) line = format("\nArea %d %s: killed", r.area, r.name.c_str());
  else if (r.kind == OutcomeKind::KillFailed)
    line = format("\nFile '%s' could not be killed in area %d - its line stays", r.name.c_str(), r.area);
  else if (r.kind == OutcomeKind::Moving) line = format("\nMoving %s to %s", r.path.c_str(), r.target.c_str());
  else if (r.kind == OutcomeKind::Moved)
    line = format("\nArea %d %s: moved to area %d%s", r.area, r.name.c_str(), r.to_area, r.note.c_str());
  else if (r.kind == OutcomeKind::MoveFailed)
    line = format("\nFile '%s' could not be moved to area %d - its line stays in area %d", r.name.c_str(), r.to_area,
                  r.area);
  else if (r.kind == OutcomeKind::BothKept)
    line = format("\nFile '%s' in area %d is not the copy of area %d's - both kept", r.name.c_str(), r.to_area,
                  r.area);
  say_text(line, r.charset);
}

// The records of -F: the report's lines passed over and the lists read.
void say_list_outcome(const OutcomeRecord& r) {
  const char* path = r.path.c_str();
  if (r.kind == OutcomeKind::ReportOpened) {
    say("\n");  // the line its counts are written on
  } else if (r.kind == OutcomeKind::ReportNameSkipped) {
    sayf("\nSkipping %s - its name %s\n", shown(r.name).c_str(), r.note.c_str());
  } else if (r.kind == OutcomeKind::ReportAreaSkipped) {
    sayf("\nSkipping %s - area %d does not exist\n", shown(r.name).c_str(), int(r.area));
  } else if (r.kind == OutcomeKind::ListNotOpened) {
    const std::string why = r.reason == OutcomeReason::IsFifo     ? "is a FIFO, not a list"
                            : r.reason == OutcomeReason::IsDevice ? "is a device, not a list"
                            : r.reason == OutcomeReason::IsSocket ? "is a socket, not a list"
                                                                  : failure_reason(r.path, r.error);
    sayf("\nCannot open %s: %s", path, why.c_str());
    say("\nTrying next if available");
  } else if (r.kind == OutcomeKind::SearchingList) {
    sayf("\nSearching in list %s\n", path);
  } else if (r.kind == OutcomeKind::ListNotReadThrough) {
    sayf("\nCannot read all of %s: %s", path, failure_reason(r.path, r.error).c_str());
  } else if (r.kind == OutcomeKind::ListDescriptionCut) {
    sayf("\nDescription of %s in area %d from %s is longer than %llu characters - cut at a word\n",
         shown(r.name).c_str(), int(r.area), path, static_cast<unsigned long long>(r.count));
  }
}

// The records of a journal left by an interrupted run.
void say_journal_outcome(const OutcomeRecord& r) {
  if (r.kind == OutcomeKind::FinishingJournal) {
    sayf("\nFinishing the work of %s left by an interrupted run", r.what.c_str());
  } else if (r.kind == OutcomeKind::NoJournalToDrop) {
    sayf("\nNo journal %s - nothing to drop", r.path.c_str());
  } else if (r.kind == OutcomeKind::JournalMovedAside) {
    sayf("\nThe journal %s is moved aside to %s", r.path.c_str(), r.target.c_str());
    if (r.what.empty()) say("\nWhat it was for cannot be read from it");
    else sayf("\nIt was for %s - look over its areas and run it again", r.what.c_str());
  }
}

// The records of a reply's text.
void say_reply_text_outcome(const OutcomeRecord& r) {
  if (r.kind == OutcomeKind::ReplyCharsetUnknown) {
    sayf("\nCharacter set '%s' of the reply is not known - its text is read as CP437", brief(r.name).c_str());
  } else if (r.kind == OutcomeKind::AnswerLeft) {
    // The name is shown in the board's set.
    say_text("\n" + left_line(r), r.charset);
  } else if (r.kind == OutcomeKind::DescriptionCut) {
    sayf("\nDescription of %s in area %d is longer than %zu characters - cut at a word\n", brief(r.name).c_str(),
         int(r.area), std::size_t(r.count));
  }
}

}  // namespace

void say_outcome(const OutcomeRecord& r) {
  // A file's texts, its name and its path are in its area's set.
  auto in_set = [&](const std::string& line) { say_text(line, r.charset); };
  switch (r.kind) {
    case OutcomeKind::FinishingJournal:
    case OutcomeKind::NoJournalToDrop:
    case OutcomeKind::JournalMovedAside: return say_journal_outcome(r);
    case OutcomeKind::BaseReplyGone:
      sayf("\nMessage %s is no longer in the message base %s - nothing of it is written", r.what.c_str(),
           r.path.c_str());
      return;
    case OutcomeKind::ReplyLeftUnread:
      sayf("\nMessage %s has answers for %s - left unread", r.what.c_str(), left_unread_because(r.reason));
      return;
    case OutcomeKind::Killing:
    case OutcomeKind::Killed:
    case OutcomeKind::KillFailed:
    case OutcomeKind::Moving:
    case OutcomeKind::Moved:
    case OutcomeKind::MoveFailed:
    case OutcomeKind::BothKept: return say_step_outcome(r);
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
    case OutcomeKind::ReceiptWritten:
    case OutcomeKind::ReceiptWrittenIntoBase: return say_receipt_outcome(r);
    case OutcomeKind::ReplyCharsetUnknown:
    case OutcomeKind::AnswerLeft:
    case OutcomeKind::DescriptionCut: return say_reply_text_outcome(r);
    case OutcomeKind::LookingIntoArchives:
    case OutcomeKind::FileCounted:
    case OutcomeKind::FoundCounted:
    case OutcomeKind::FileNotLookedInto:
    case OutcomeKind::NoDirectoryToLookInto:
    case OutcomeKind::ArchiveNotRead:
    case OutcomeKind::DizReadInPart:
    case OutcomeKind::DizEmpty:
    case OutcomeKind::DizDescriptionCut:
    case OutcomeKind::ArchivesLookedInto: return say_archive_outcome(r);
    case OutcomeKind::ReportOpened:
    case OutcomeKind::ReportNameSkipped:
    case OutcomeKind::ReportAreaSkipped:
    case OutcomeKind::ListNotOpened:
    case OutcomeKind::SearchingList:
    case OutcomeKind::ListNotReadThrough:
    case OutcomeKind::ListDescriptionCut: return say_list_outcome(r);
    case OutcomeKind::DirectoryPassedOver:
      sayf("\n'%s' in area %d is a directory - passed over", r.name.c_str(), int(r.area));
      return;
  }
}

// The system's words for the host's error, and where a DOS path that is not
// there was looked for.
std::string stop_reason_text(const Stop& stop) {
  std::string reason = host::error_text(stop.error);
  if (!stop.looked_for.empty()) reason += " - looked for at " + shown(stop.looked_for);
  return reason;
}

// Why a report could not be opened: what it is when it is no file.
std::string not_opened_text(const Stop& stop) {
  switch (stop.opened_as) {
    case host::TextReader::Kind::Fifo: return "is a FIFO, not a list";
    case host::TextReader::Kind::Device: return "is a device, not a list";
    case host::TextReader::Kind::Socket: return "is a socket, not a list";
    default: return stop_reason_text(stop);
  }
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
    case StopReason::ReplyTextNotRead:
      if (stop.path.empty()) return "\nError reading the text of the reply\n";
      return format("\nError reading the text of the reply %s: %s\n", path, why.c_str());
    case StopReason::ReportNotOpened:
      return format("\nCannot open '%s' Input-File: %s\n", path, not_opened_text(stop).c_str());
    case StopReason::ReportNotRead: return format("\nCannot read '%s' Input-File: %s\n", path, why.c_str());
  }
  return {};
}

void end_on(const Stop& stop) {
  if (stop) fail(stop_text(stop));
}
