// SPDX-License-Identifier: GPL-2.0-or-later
// Planning a unit of work: the work list's entries decided one by one (a
// step, or a refusal with its console line) against the files.bbs they name,
// and what each files.bbs will hold once the steps are applied to it by name.
// Nothing here changes the disk.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "tarneler/apply/file_entry.h"
#include "tarneler/apply/files_bbs.h"
#include "tarneler/apply/list_edit.h"
#include "tarneler/apply/new_text.h"
#include "tarneler/apply/outcome.h"
#include "tarneler/apply/plan.h"

// Reads the files.bbs the work list needs and decides every entry: a step, or
// a refusal with its console line; then works out what each files.bbs will
// hold. Ends the run when the files.bbs of an area with entries cannot be
// read. Changes nothing on disk.
// The files.bbs it reads, and what it passes over, go to `outcomes`.
Plan plan_work(const EntryList& work, const AreaTable& areas, const ContinuationRule& continuation = {},
               OutcomeSink& outcomes = no_outcomes());

// The entries decided, the plan not yet settled. The work list handed over
// goes as it is planned, so that a reply of many answers is not held twice.
// `ends`, when given, is the run's record of the files.bbs it has read, which
// decides how one made anew ends its lines, and is added to.
Plan plan_entries(const EntryList& work, const AreaTable& areas, const ContinuationRule& continuation,
                  OutcomeSink& outcomes, NewListEnds* ends = nullptr);
Plan plan_entries(EntryList&& work, const AreaTable& areas, const ContinuationRule& continuation,
                  OutcomeSink& outcomes, NewListEnds* ends = nullptr);

// Works out what the plan's files.bbs will hold from the lines it holds of
// them: what each move carries, which steps find their line, the checksums
// of each files.bbs before and after, and which are written.
void settle(Plan& plan);
// settle(), for a plan carried out at once: the new texts of the files.bbs
// read from the disk come out as they are written, and so do their change lines.
void settle_for_carrying_out(Plan& plan);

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
// `gone`, when given, gets the steps that found no line of their name. Used
// where a files.bbs is written from what it holds now (finishing, or changed
// since it was planned); planning and the first preparation note each line
// with its step instead (apply_steps_noting).
std::string apply_steps(const Plan& plan, std::size_t list, ListEdit& lines,
                        std::vector<const PlanStep*>* gone = nullptr);

// apply_steps(), each change line given to `note` with its step.
// `by`, when given, is the plan's steps by list: only the list's own are gone through.
using ChangeNote = std::function<void(const PlanStep&, std::string)>;
void apply_steps_noting(const Plan& plan, std::size_t list, ListEdit& lines, std::vector<const PlanStep*>* gone,
                        const StepsByList* by, const ChangeNote& note);
