// SPDX-License-Identifier: GPL-2.0-or-later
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
#include "tarneler/apply/commit.h"
#include "tarneler/apply/journal_codec.h"
#include "tarneler/apply/outcome.h"
#include "tarneler/apply/planner.h"
#include "tarneler/apply/recovery.h"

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
  // Where the unit's records go as they happen (the driver's console); none:
  // they are not kept, for a caller that looks at the board alone.
  OutcomeSink* outcomes = nullptr;
  BaseReply base_reply{};  // a reply of a JAM or Squish base, marked in place of `reply`
  // The run's record of the files.bbs its units read, which decides how a
  // files.bbs made anew ends its lines; none: each unit on its own.
  NewListEnds* new_lists = nullptr;
};

// Applies the work list: new descriptions replace lines, deleted files lose
// theirs, moved files take their lines to their target areas. Entries that
// cannot be carried out are refused one by one; a files.bbs that cannot be
// written stops the run before anything changed. Gives the number of
// files.bbs written (in a dry run: that would be written), or the stop.
UnitResult process_files_bbs(const EntryList& work, const AreaTable& areas, const ApplyContext& how);
// The same with the work list handed over: its entries go as they are
// planned, so that a reply of many answers is not held twice.
UnitResult process_files_bbs(EntryList&& work, const AreaTable& areas, const ApplyContext& how);

