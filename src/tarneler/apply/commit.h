// SPDX-License-Identifier: GPL-2.0-or-later
// Carrying a plan out: every new files.bbs prepared whole beside its old one
// before anything changes, the journal written, the files moved and killed,
// the files.bbs put in place, the reply marked and the journal removed; each
// directory synced before what tells of its change. Every step can be done
// again with the result of once, so that a run that finishes an interrupted
// unit goes the same way.
#pragma once

#include <cstddef>

#include "tarneler/apply/outcome.h"
#include "tarneler/apply/plan.h"

// Carries the plan out: checks that every files.bbs it writes can be written
// (else the run ends before anything changed), writes the journal, moves and
// kills files, writes the files.bbs, marks the reply, removes the journal.
// `finishing`: the plan comes from the journal of an interrupted run, and
// steps already done are passed over without a word. In a dry run only the
// records appear. Each move, kill and files.bbs saved goes to `outcomes` as
// it is done. Gives the number of files.bbs written.
std::size_t carry_out(Plan& plan, const JournalFile& journal, bool dry_run, bool finishing, OutcomeSink& outcomes);

// Writes the plan to the journal, over an older one. Ends the run when it cannot.
void write_journal(const Plan& plan, const JournalFile& journal);
