// SPDX-License-Identifier: GPL-2.0-or-later
// The journal's place on the board, and what a run does with a journal that
// an interrupted run left: finish its unit, or move it aside on request.
#pragma once

#include <cstddef>
#include <string>

#include "tarneler/apply/list_edit.h"
#include "tarneler/apply/outcome.h"
#include "tarneler/apply/plan.h"

// Where a board's journal and run lock are: beside the netmail directory, in
// its parent directory (DOS paths, as shown); with a message base
// (`netmail_is_base`, NETMAILpath the base's directory), in the base's directory.
std::string journal_path(const std::string& NETMAILpath, bool netmail_is_base = false);
std::string lock_path(const std::string& NETMAILpath, bool netmail_is_base = false);

// Finishes the unit that an interrupted run left in the journal, if there is
// one, and gives the number of files.bbs written. Stops the run, before
// anything is done, when the journal cannot be read or is damaged; and where
// the unit's own work would stop it.
UnitResult finish_interrupted_work(const JournalFile& journal, bool dry_run, const ContinuationRule& continuation,
                                   OutcomeSink& outcomes);

// --drop-journal: moves a journal that cannot be finished aside, beside it
// with the time in its name, and tells which reply it was for. Stops the
// run when it cannot be moved.
Stop drop_journal(const JournalFile& journal, OutcomeSink& outcomes);
