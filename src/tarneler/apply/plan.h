// SPDX-License-Identifier: GPL-2.0-or-later
// What a unit of work is made of: its steps and the files.bbs they change,
// as planned and as the journal keeps them. The unit of work (unit_of_work.h)
// plans and carries them out; its last steps (the reply's mark, its
// receipt) read them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/charset.h"
#include "common/message_base.h"
#include "common/compact_text.h"
#include "host/file_stamp.h"
#include "tarneler/apply/file_entry.h"
#include "tarneler/apply/files_bbs.h"
#include "tarneler/apply/list_edit.h"

// Where the unit's journal is.
struct JournalFile {
  std::string host;   // host path
  std::string shown;  // DOS path, as the console shows it
};

// A reply kept in a JAM or Squish base: the base and the message, named as
// the base names it stably, so that a run that finishes the unit finds it
// again (or finds it gone) whatever a tosser or a packer did meanwhile.
struct BaseReply {
  NetmailKind kind = NetmailKind::Msg;  // msg: the reply is no message of a base
  std::string base;                     // host path of the base, without an extension
  std::string shown;                    // the base as the console shows it
  base::MessageRef ref;
  bool in_base() const { return kind != NetmailKind::Msg; }
};

// One change to the board.
struct PlanStep {
  // Add: a new description for a file of the area that has no line there.
  enum class Kind : char { Describe = 'D', Add = 'A', Move = 'M', Kill = 'K' };
  Kind kind = Kind::Describe;
  bool failed = false;         // a move or kill that could not be done: the line stays
  bool same_spelling = false;  // the area holds names that differ only in case
  bool had_line = false;       // its files.bbs had a line of the name when planned
  std::int16_t area = 0;
  std::int16_t move_to = 0;
  std::string name;
  // The step's other texts are compact: a reply's steps are held all at
  // once, and most of these are empty or set once.
  CompactText description;
  std::vector<std::string> further;  // continuation lines below the description's line, whole
  std::size_t list = 0;         // the files.bbs of `area` in Plan::lists
  std::size_t target_list = 0;  // for a move: the files.bbs of `move_to`
  CompactText source, target;  // host paths of the file (a kill has no target)
  CompactText shown_source, shown_target;
  // A move: the entry's lines as they will stand in the target's files.bbs.
  // They travel in the step, as the source is rewritten before a replay may
  // need them.
  CompactText carried;
  // A new description's change line as the console shows it (for the receipt); empty: none.
  CompactText change_line;
  // The change line's note on characters of the description that the board's
  // set lacks. Not kept in the journal: a run that finishes the unit shows
  // the change without it.
  CompactText unmapped;
  // The set of the area's files.bbs, in which its texts and its change line are;
  // for a move, that of the target's, into which what it carries was put.
  Charset charset = Charset::CP437;
  Charset target_charset = Charset::CP437;
};

// A files.bbs that the plan reads and may write. Its new text follows from
// the lines it holds and the steps, applied by name; the journal keeps
// checksums of the lines it held when planned and of those it will hold.
struct PlannedList {
  std::string path;  // DOS path, as shown
  std::string host_path;
  bool existed = false;
  bool write = false;          // its text changes
  bool new_lf = false;         // with no line end of its own to keep (made anew, empty): its lines end in LF
  std::uint64_t before = 0;    // checksum of its lines when planned
  std::uint64_t after = 0;     // checksum of its new lines
  // Only while the planning run holds it, not in the journal:
  ListEdit survey;        // what planning found in it: its checksum and the unit's entries
  bool surveyed = false;  // read from the disk when planned; else `lines` stand for it
  bool changes_pending = false;    // its steps' change lines come when it is first prepared
  std::vector<std::string> lines;  // an older journal's copy of its whole text when planned
  host::FileStamp stamp;           // the file's state when read
  Charset charset = Charset::CP437;  // its area's set, from its steps (note_list_charsets())
};

struct Plan {
  std::string what;   // the reply or the report file, as shown
  std::string reply;  // host path of the reply to mark received at the end; empty: none
  bool kill_reply = false;
  BaseReply base_reply;  // the reply to mark when it is a message of a base; `reply` is then empty
  ContinuationRule continuation;  // from the configuration of the run that carries it out
  bool area_without_directory = false;  // some entries were refused for it: the reply must stay
  // An area's files.bbs is a link not written through, or one of two, or its
  // directory is not there: the reply must stay.
  bool area_passed_over = false;
  bool name_refused = false;  // a name the area's rule refuses: the reply must stay
  // A move or kill failed for a cause the sysop can mend (not one where the
  // board went on): the reply stays. Not kept in the journal.
  bool file_left = false;
  bool from_old_journal = false;  // read from a journal of an older tarneler
  ChecksumKind checksum = ChecksumKind::Words;  // how its files.bbs checksums are made
  std::vector<PlannedList> lists;
  std::vector<PlanStep> steps;
  ReplyNotes notes;     // what the reply's text and the planning refused, and the lines without an answer
  std::string receipt;  // the order of the reply's receipt (receipt.h), sent as the last step; empty: none
};

// An entry kept whole by a move, in the set of the area it goes to; its
// name stays the disk's.
ListEdit::Entry in_set(ListEdit::Entry entry, Charset from, Charset to);

// An older journal's lines (or a test's) stand for a files.bbs that was not
// read from the disk when planned: surveyed by the rule of this run.
void survey_held_lines(Plan& plan);

// Gives each files.bbs of the plan the set of the area its steps name.
void note_list_charsets(Plan& plan);

// The console line of a move or kill once it was tried: done, or failed and why.
std::string step_outcome(const PlanStep& step);

// The console's word for an entry's n continuation lines: " (+2 lines)"; empty for none.
std::string more_lines(std::size_t n);
// True when the entry's continuation lines are `further`, the last line's line feed aside.
bool same_further_lines(const ListEdit::Entry& entry, const std::vector<std::string>& further);
// The lines a move carries, one entry's, as its step holds them.
ListEdit::Entry carried_entry(const PlanStep& step);
