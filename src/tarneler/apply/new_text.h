// SPDX-License-Identifier: GPL-2.0-or-later
// What a files.bbs of the plan will hold once its steps are applied, and
// the plan's record of it: the checksums of its lines before and after, and
// whether it is written.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "host/file_stamp.h"
#include "tarneler/apply/list_edit.h"
#include "tarneler/apply/plan.h"

// What a new text came to.
struct NewText {
  explicit NewText(ChecksumKind kind) : sum(kind) {}
  void add(std::string_view line) {
    sum.add(line);
    empty = false;
  }
  LinesChecksum sum;
  bool empty = true;
};

// The new text of a files.bbs: `edit` rendered over what the file holds. A
// sink sees each line. False when the file no longer holds what `edit` was
// surveyed from. A files.bbs that is there and cannot be read ends the run.
bool render_over_file(const PlannedList& list, const ListEdit& edit, const std::function<void(std::string_view)>& sink);

// What a files.bbs will hold: its new text's checksum and whether it is
// written. Reads the file (or an older journal's copy of it) through.
void work_out_new_text(PlannedList& list, const ListEdit& text);

// A files.bbs's state in the plan, each piece set here alone, so that the
// journal's checksums of it are made one way wherever it is (re)read.
// The lines it holds before the steps: their checksum.
void note_old_text(PlannedList& list, const ListEdit& lines);
// Whether it is there (for a files.bbs made anew: not) and its state when read.
void note_state(PlannedList& list, const host::FileStamp& stamp, bool existed);
// The same, read again from the disk as it stands (`stamp`): whether it is there and its state too.
void note_text_read(PlannedList& list, const host::FileStamp& stamp, const ListEdit& lines);
// What it will hold: `text` (nothing: no change, it is not written). `same`
// false: the file no longer holds what the steps were applied to, so it is written.
void note_new_text(PlannedList& list, const NewText* text, bool same = true);
