// One unit of work: all that one reply (or one pass over the foreign lists)
// asks of the board, planned before anything changes, kept in a journal on
// disk while it is carried out, and carried out so that every step can be
// done again with the result of once.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/system_files.h"
#include "host/file_stamp.h"
#include "tarneler/apply/file_entry.h"
#include "tarneler/apply/files_bbs.h"
#include "tarneler/apply/list_edit.h"
#include "tarneler/apply/plan.h"

// How a work list is applied to the board. Each work list is one unit: it is
// planned whole, the plan is put into the journal, then carried out; a run
// that is stopped halfway leaves the journal for the next run to finish.
struct ApplyContext {
  JournalFile journal;
  std::string what;         // the reply or the report as the console shows it
  std::string reply;        // host path of the reply marked received when all is done; empty: none
  bool kill_reply = false;  // -K: the reply is deleted after it is marked
  bool dry_run = false;     // show the plan and change nothing
  ContinuationRule continuation;  // how the areas' files.bbs write a description's further lines
  ReplyNotes notes{};       // what the reply's text left undone, for its receipt
  std::string receipt{};    // the order of the reply's receipt (receipt.h); empty: none
  // Set when an area was passed over (its files.bbs a link that is not
  // written through): the run ends with exit code 2.
  bool* passed_over = nullptr;
};

// Applies the work list: new descriptions replace lines, deleted files lose
// theirs, moved files take their lines to their target areas. Entries that
// cannot be carried out are refused one by one; a files.bbs that cannot be
// written ends the run before anything changed. Gives the number of files.bbs
// written (in a dry run: that would be written).
std::size_t process_files_bbs(const EntryList& work, const AreaTable& areas, const ApplyContext& how);
// The same with the work list handed over: its entries go as they are
// planned, so that a reply of many answers is not held twice.
std::size_t process_files_bbs(EntryList&& work, const AreaTable& areas, const ApplyContext& how);


// Reads the files.bbs the work list needs and decides every entry: a step, or
// a refusal with its console line; then works out what each files.bbs will
// hold. Ends the run when the files.bbs of an area with entries cannot be
// read. Changes nothing on disk.
Plan plan_work(const EntryList& work, const AreaTable& areas, const ContinuationRule& continuation = {});

// Works out what the plan's files.bbs will hold from the lines it holds of
// them: what each move carries, which steps find their line, the checksums
// of each files.bbs before and after, and which are written.
void settle(Plan& plan);

// The ordinals of each files.bbs's steps, and of the moves that bring a file
// into it (not those that failed), in the plan's order. Made once per plan,
// so that going through every list's steps is linear in the plan, not the
// whole plan once for each files.bbs.
struct StepsByList {
  explicit StepsByList(const Plan& plan);
  std::vector<std::vector<std::size_t>> own, arriving;
};

// Applies the plan's steps for files.bbs number `list` to `lines`, by name:
// new descriptions, lines of killed and moved-away files removed, lines of
// files moved in added. Gives the console lines of the description changes.
// `gone`, when given, gets the steps that found no line of their name.
// `change_lines`, when given (one per step), gets each step's change line
// instead: the text given back is then empty.
// `by`, when given, is the plan's steps by list: only the list's own are gone through.
std::string apply_steps(const Plan& plan, std::size_t list, ListEdit& lines,
                        std::vector<const PlanStep*>* gone = nullptr, std::vector<std::string>* change_lines = nullptr,
                        const StepsByList* by = nullptr);

// Carries the plan out: checks that every files.bbs it writes can be written
// (else the run ends before anything changed), writes the journal, moves and
// kills files, writes the files.bbs, marks the reply, removes the journal.
// `finishing`: the plan comes from the journal of an interrupted run, and
// steps already done are passed over without a word. In a dry run only the
// console lines appear. Gives the number of files.bbs written.
std::size_t carry_out(Plan& plan, const JournalFile& journal, bool dry_run, bool finishing);

// Writes the plan to the journal, over an older one. Ends the run when it cannot.
void write_journal(const Plan& plan, const JournalFile& journal);

// The journal's bytes for a plan, ended by a checksum of them, and the plan
// back from them: nothing when they are not a whole journal, their checksum
// does not match, or a path in them is not one that a unit of work writes
// (a files.bbs, a file in the directory of a files.bbs it names, a message
// in a directory beside the journal's own place `journal_host`).
std::string journal_text(const Plan& plan);
// The same bytes, given to `sink` a line at a time as they are made.
void put_journal_text(const Plan& plan, const std::function<void(std::string_view)>& sink);
std::optional<Plan> parse_journal(std::string_view text, const std::string& journal_host);
// The checksum that ends a journal, of the text before its "end ".
std::uint64_t journal_checksum(std::string_view text);
// What a journal was for (the reply or the report, as shown), read as far
// as its text allows; empty when not even that can be read.
std::string journal_unit(std::string_view text);

// Where a board's journal and run lock are: beside the netmail directory, in
// its parent directory (DOS paths, as shown).
std::string journal_path(const std::string& NETMAILpath);
std::string lock_path(const std::string& NETMAILpath);

// Finishes the unit that an interrupted run left in the journal, if there is
// one. Ends the run when the journal cannot be read or is damaged. Gives the
// number of files.bbs written.
std::size_t finish_interrupted_work(const JournalFile& journal, bool dry_run, const ContinuationRule& continuation);

// --drop-journal: moves a journal that cannot be finished aside, beside it
// with the time in its name, and says which reply it was for.
void drop_journal(const JournalFile& journal);
