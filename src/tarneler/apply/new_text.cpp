// SPDX-License-Identifier: GPL-2.0-or-later
#include "tarneler/apply/new_text.h"

#include <string>
#include <vector>

#include "common/console.h"
#include "common/text.h"
#include "host/attributes.h"
#include "tarneler/apply/outcome.h"

// The new text of a files.bbs: `edit` rendered over what the file holds. A
// sink sees each line. False when the file no longer holds what `edit` was
// surveyed from.
bool render_over_file(const PlannedList& list, const ListEdit& edit, const std::function<void(std::string_view)>& sink) {
  if (!host::name_exists(list.host_path)) {
    const std::vector<std::string> none;
    HeldLines empty(none);
    return edit.render(empty, sink);
  }
  FileLines in;
  const bool opened = in.open(list.host_path);
  const bool same = opened && edit.render(in, sink);
  if (!opened || in.failed())
    stop_run(failed_on(StopReason::ListNotRead, list.path, in.error()));
  return same;
}

// What a files.bbs will hold: its new text's checksum and whether it is
// written. Reads the file (or an older journal's copy of it) through.
void work_out_new_text(PlannedList& list, const ListEdit& text) {
  NewText now(text.checksum_kind());
  auto sink = [&](std::string_view line) { now.add(line); };
  bool same = true;
  if (list.surveyed) {
    same = render_over_file(list, text, sink);
  } else {
    HeldLines in(list.lines);
    same = text.render(in, sink);
  }
  note_new_text(list, &now, same);
}

void note_old_text(PlannedList& list, const ListEdit& lines) { list.before = lines.checksum(); }

void note_state(PlannedList& list, const host::FileStamp& stamp, bool existed) {
  list.existed = existed;
  list.stamp = stamp;
}

void note_text_read(PlannedList& list, const host::FileStamp& stamp, const ListEdit& lines) {
  note_state(list, stamp, stamp.exists);
  note_old_text(list, lines);
}

void note_new_text(PlannedList& list, const NewText* text, bool same) {
  if (!text) {
    list.after = list.before;
    list.write = false;
    return;
  }
  list.after = text->sum.value();
  // A files.bbs that holds its new text already is left alone.
  list.write = !same || (list.existed ? list.after != list.before : !text->empty);
}
