// SPDX-License-Identifier: GPL-2.0-or-later
// What the apply engine did, as records: each change, refusal and count is
// handed to the driver's sink the moment it happens, and a failure that ends
// the run comes back as a stop with its reason. The engine words nothing
// itself: the console, the log and the receipt are all readers of the same
// records, and each words them its own way.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "common/charset.h"

// What a record tells of. A new kind goes at the end of its group, with the
// fields it fills named beside it.
enum class OutcomeKind : std::uint8_t {
  // Recovery of a journal left by an interrupted run.
  FinishingJournal,   // what: the unit the journal holds
  NoJournalToDrop,    // path: the journal
  JournalMovedAside,  // path: the journal; target: where it went; what: its unit, empty when not readable
  // The end of a reply's unit.
  ReplyLeftUnread,  // what: the reply; reason: why it stays unread
  // Carrying a unit out: the files, the files.bbs, the reply.
  Killing,            // area, name; path: the file
  Killed,             // area, name
  KillFailed,         // area, name: the file stays, and its line
  Moving,             // area, to_area, name; path: the file; target: where it goes
  Moved,              // area, to_area, name; note: on characters the board's set lacks
  MoveFailed,         // area, to_area, name: the file stays, and its line
  BothKept,           // area, to_area, name: another file is at the target, both stay
  UpdatingFromMoves,  // the files.bbs that moved files come into follow
  Saving,             // path: a files.bbs written (in a dry run: that would be)
  ReplyKilled,        // what: the reply, deleted under -K
  BaseReplyGone,      // what: the reply; path: its base, which no longer holds it
  // Planning.
  ReadingList,          // path: a files.bbs the unit reads
  MakingNewList,        // path: a target's files.bbs that is not there, made anew
  DirectoryPassedOver,  // area, name: a directory, no file of the area
  // A reply's receipt.
  NoReceipt,              // what: the reply; reason: why; name: the sender's name or the FMPT line;
                          // target: the sender's address; count: the INTL or FMPT lines
  SenderTakenAs,          // what: the reply; target: the sender's address; reason: where it came from
  SenderByIntl,           // what: the reply; new_text: the INTL line's sender; old_text: its header's net/node
  ReceiptWouldBeWritten,  // name: the sender's name; target: the sender's address
  ReceiptWritten,         // name, target; path: the receipt's message
};

// Why a thing was refused or left undone.
enum class OutcomeReason : std::uint8_t {
  None,
  AreaWithoutDirectory,  // some of the unit's answers were for an area without a directory
  AreaPassedOver,        // an area's files.bbs is a link that is not written through, or one of two,
                         // or its directory is not there
  NameRefused,           // a name only the rule of its area refuses
  FileLeft,              // a file could not be moved or killed (unreadable, a disk full or failing)
  // Why a reply gets no receipt, and where its sender's address came from.
  SenderNameEmpty,
  SenderNameHasControlBytes,
  SeveralIntlLines,
  SeveralFmptLines,
  FmptNamesNoPoint,
  SenderInZoneZero,
  SenderInNetZero,
  SenderFromMsgid,   // the origin of the reply's MSGID
  SenderFromHeader,  // the header's net and node in the own zone
};

// One thing the engine did or refused. Fields a kind does not name stay empty.
struct OutcomeRecord {
  OutcomeKind kind{};
  OutcomeReason reason = OutcomeReason::None;
  std::int16_t area = 0;     // the file's area
  std::int16_t to_area = 0;  // a move's target area
  std::string name{};          // the file's name
  std::string what{};          // the unit's reply or report, as shown
  std::string path{};          // the file or directory it is about (DOS path, as shown)
  std::string target{};        // a second path: where a thing went
  std::string old_text{};      // the text before, in the area's character set
  std::string new_text{};      // the text after, in the area's character set
  std::string note{};          // what the change line adds of characters the board's set lacks
  int error = 0;             // errno, when a call of the host failed
  std::uint64_t count = 0;
  // The set of the area's texts, names and paths: the console shows them in it.
  Charset charset = Charset::CP437;

  bool operator==(const OutcomeRecord&) const = default;
};

// Where the engine hands its records, as they happen: the driver's (which
// words them for the console) or a test's (which keeps them).
class OutcomeSink {
 public:
  virtual ~OutcomeSink() = default;
  virtual void note(const OutcomeRecord& record) = 0;
};

// The sink of a caller that keeps no records.
OutcomeSink& no_outcomes();

// Why the engine stopped a run. The driver says why and ends the run with
// exit code 2; what the unit did before the stop stays done, and its journal
// lets the next run finish it.
enum class StopReason : std::uint8_t {
  None,
  JournalNotRead,        // path: the journal could not be read
  JournalDamaged,        // path: the journal is not a whole one
  JournalNotMovedAside,  // path: --drop-journal could not move it
  JournalNotWritten,     // path, error
  JournalNotRemoved,     // path
  DirectoryNotWritten,   // path: a directory that could not be synced; error
  ListNotRead,           // path: a files.bbs; error
  ListNotWritten,        // path, error
  ListKeepsChanging,     // path: changed every time it was read through
  ReplyNotRead,          // path: the reply's header is cut short
  ReplyNotOpened,        // path, error
  ReplyNotWritten,       // path, error
  ReplyNotKilled,        // path: its deletion could not be made sure of
  ReceiptNotWritten,     // path: the receipt's message; error
  NoMessageNumberLeft,   // path: the netmail directory
  OutOfMemory,
  NoListOpened,  // not one of the foreign lists could be opened
  BaseInUse,              // path: the message base, held by another program for the whole wait
  BaseReplyNotWritten,    // path: the reply (in its base); detail: the base's file and why
  BaseReceiptNotWritten,  // path: the message base; detail: its file and why
};

struct Stop {
  StopReason reason = StopReason::None;
  std::string path{};  // DOS path, as shown
  int error = 0;       // errno, when a call of the host failed
  // The host path a DOS path that is not there was looked for at; empty: none.
  std::string looked_for{};
  // A message base's file and the reason it gave ("<file>: <reason>"); empty: none.
  std::string detail{};

  explicit operator bool() const { return reason != StopReason::None; }
  bool operator==(const Stop&) const = default;
};

// A stop for a call of the host on `path` that failed with `error`; for a
// DOS path that is not there, with where it was looked for (at `looked_up`,
// the path as the engine opened it, when it differs from the shown one).
Stop failed_on(StopReason reason, std::string path, int error, std::string_view looked_up = {});

// Inside the engine a stop goes straight back to the engine's entry, as a
// failure of old ended the run, past everything still to do; the entry hands
// it back (until_stopped).
struct Stopping {
  Stop stop;
};
[[noreturn]] void stop_run(Stop stop);
// Runs `work`; gives the stop that ended it, or none.
Stop until_stopped(const std::function<void()>& work);

// What a unit of work, or the finishing of one, comes to.
struct UnitResult {
  std::size_t written = 0;  // files.bbs written (in a dry run: that would be written)
  Stop stop;                // set when the run must end
};
