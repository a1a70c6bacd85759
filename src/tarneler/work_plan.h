// One unit of work: all that one reply (or one pass over the foreign lists)
// asks of the board, planned before anything changes, kept in a journal on
// disk while it is carried out, and carried out so that every step can be
// done again with the result of once.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/system_files.h"
#include "tarneler/file_entry.h"
#include "tarneler/files_bbs.h"

// One change to the board.
struct PlanStep {
  // Add: a new description for a file of the area that has no line there.
  enum class Kind : char { Describe = 'D', Add = 'A', Move = 'M', Kill = 'K' };
  Kind kind = Kind::Describe;
  bool failed = false;         // a move or kill that could not be done: the line stays
  bool same_spelling = false;  // the area holds names that differ only in case
  std::int16_t area = 0;
  std::int16_t move_to = 0;
  std::string name;
  std::string description;
  std::vector<std::string> further;  // continuation lines below the description's line, whole
  std::size_t list = 0;         // the files.bbs of `area` in Plan::lists
  std::size_t target_list = 0;  // for a move: the files.bbs of `move_to`
  std::string source, target;   // host paths of the file (a kill has no target)
  std::string shown_source, shown_target;
  // The change line's note on characters of the description that the board's
  // set lacks. Not kept in the journal: a run that finishes the unit shows
  // the change without it.
  std::string unmapped;
};

// A files.bbs that the plan reads and may write, with its lines as they were
// before the unit began: the new text always follows from them and the steps.
struct PlannedList {
  std::string path;  // DOS path, as shown
  std::string host_path;
  bool existed = false;
  std::vector<std::string> lines;
};

struct Plan {
  std::string what;   // the reply or the report file, as shown
  std::string reply;  // host path of the reply to mark received at the end; empty: none
  bool kill_reply = false;
  ContinuationRule continuation;  // from the configuration of the run that carries it out
  bool area_without_directory = false;  // some entries were refused for it: the reply must stay
  std::vector<PlannedList> lists;
  std::vector<PlanStep> steps;
  ReplyNotes notes;     // what the reply's text and the planning refused, and the lines without an answer
  std::string receipt;  // the order of the reply's receipt (receipt.h), sent as the last step; empty: none
};

// Reads the files.bbs the work list needs and decides every entry: a step, or
// a refusal with its console line. Ends the run when the files.bbs of an area
// with entries cannot be read. Changes nothing on disk.
Plan plan_work(const EntryList& work, const AreaTable& areas);

// The new lines of each files.bbs of the plan, and the console lines of the
// description changes, per files.bbs.
struct RenderedPlan {
  std::vector<LineList> texts;
  std::vector<std::string> changes;
  std::vector<bool> arrivals;         // a moved file's line comes into it
  std::vector<std::string> changed;   // per step: its description change line, empty when none
};
RenderedPlan render(const Plan& plan);

// The console line of a move or kill once it was tried: done, or failed and why.
std::string step_outcome(const PlanStep& step);

// Carries the plan out: checks that every files.bbs it writes can be written
// (else the run ends before anything changed), writes the journal, moves and
// kills files, writes the files.bbs, marks the reply, removes the journal.
// `finishing`: the plan comes from the journal of an interrupted run, and
// steps already done are passed over without a word. In a dry run only the
// console lines appear. Gives the number of files.bbs written.
std::size_t carry_out(Plan& plan, const JournalFile& journal, bool dry_run, bool finishing);

// Writes the plan to the journal, over an older one. Ends the run when it cannot.
void write_journal(const Plan& plan, const JournalFile& journal);

// The journal's bytes for a plan, and the plan back from them (nothing when
// they are not a whole journal).
std::string journal_text(const Plan& plan);
std::optional<Plan> parse_journal(std::string_view text);

// Where a board's journal and run lock are: beside the netmail directory, in
// its parent directory (DOS paths, as shown).
std::string journal_path(const std::string& NETMAILpath);
std::string lock_path(const std::string& NETMAILpath);

// Finishes the unit that an interrupted run left in the journal, if there is
// one. Ends the run when the journal cannot be read. Gives the number of
// files.bbs written.
std::size_t finish_interrupted_work(const JournalFile& journal, bool dry_run, const ContinuationRule& continuation);
