// SPDX-License-Identifier: GPL-2.0-or-later
// What the apply engine did, as records: each change, refusal and count is
// handed to the driver's sink the moment it happens, and a failure that ends
// the run comes back as a stop with its reason. The engine words nothing
// itself: the console, the log and the receipt are all readers of the same
// records, and each words them its own way.
#pragma once

#include <cstdint>
#include <string>

// What a record tells of. A new kind goes at the end of its group, with the
// fields it fills named beside it.
enum class OutcomeKind : std::uint8_t {
  // Recovery of a journal left by an interrupted run.
  FinishingJournal,   // what: the unit the journal holds
  NoJournalToDrop,    // path: the journal
  JournalMovedAside,  // path: the journal; target: where it went; what: its unit, empty when not readable
  // The end of a reply's unit.
  ReplyLeftUnread,  // what: the reply; reason: why it stays unread
};

// Why a thing was refused or left undone.
enum class OutcomeReason : std::uint8_t {
  None,
  AreaWithoutDirectory,  // some of the unit's answers were for an area without a directory
  AreaPassedOver,        // an area's files.bbs is a link that is not written through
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
  int error = 0;             // errno, when a call of the host failed
  std::uint64_t count = 0;

  bool operator==(const OutcomeRecord&) const = default;
};

// Where the engine hands its records, as they happen: the driver's (which
// words them for the console) or a test's (which keeps them).
class OutcomeSink {
 public:
  virtual ~OutcomeSink() = default;
  virtual void note(const OutcomeRecord& record) = 0;
};

// Why the engine stopped a run. Nothing of the unit was done past the stop;
// the driver says why and ends the run with exit code 2.
enum class StopReason : std::uint8_t {
  None,
  JournalNotRead,       // path: the journal could not be read
  JournalDamaged,       // path: the journal is not a whole one
  JournalNotMovedAside, // path: --drop-journal could not move it
};

struct Stop {
  StopReason reason = StopReason::None;
  std::string path{};  // DOS path, as shown
  int error = 0;     // errno, when a call of the host failed

  explicit operator bool() const { return reason != StopReason::None; }
  bool operator==(const Stop&) const = default;
};

// What a unit of work, or the finishing of one, comes to.
struct UnitResult {
  std::size_t written = 0;  // files.bbs written (in a dry run: that would be written)
  Stop stop;                // set when the run must end
};
