// SPDX-License-Identifier: GPL-2.0-or-later
#include "tarneler/apply/commit.h"

#include <cerrno>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <utility>
#include <vector>

#include "common/console.h"
#include "common/text.h"
#include "host/attributes.h"
#include "host/file_moves.h"
#include "host/file_stamp.h"
#include "host/file_writer.h"
#include "host/raw_file.h"
#include "host/disk.h"
#include "host/durable_remove.h"
#include "tarneler/apply/journal_codec.h"
#include "tarneler/apply/list_changes.h"
#include "tarneler/apply/outcome.h"
#include "tarneler/apply/planner.h"
#include "tarneler/apply/receipt.h"
#include "tarneler/apply/reply_mark.h"

namespace {

using Kind = PlanStep::Kind;

// The directories whose entries the file steps changed are synced before any
// files.bbs tells of the change: a rename or an unlink that a power cut takes
// back must not leave a line without its file or a file without its line.
void sync_directories(const std::set<std::string>& dirs, std::string_view why) {
  for (const std::string& dir : dirs)
    if (!host::disk().sync_dir(dir, why))
      stop_run(Stop{StopReason::DirectoryNotWritten, shown(dir), errno});
}

void write_journal_file(const Plan& plan, const JournalFile& journal) {
  host::FileWriter out;
  auto cannot_write = [&] { stop_run(failed_on(StopReason::JournalNotWritten, journal.shown, out.error())); };
  if (!out.replace(journal.host)) cannot_write();
  put_journal_text(plan, [&](std::string_view piece) { out.raw(piece); });
  if (!out.commit()) cannot_write();
}

// The outcome on a line of its own. (Not "\n" + text: GCC 12 takes that for
// overlapping copies in a Release build, -Wrestrict.)
void say_outcome(const PlanStep& step) {
  std::string line = step_outcome(step);
  line.insert(line.begin(), '\n');
  say(line);
}

// "both kept": the move's target holds another file than the moved one.
void say_both_kept(const PlanStep& step) {
  sayf("\nFile '%s' in area %d is not the copy of area %d's - both kept", step.name.c_str(), step.move_to, step.area);
}

// Where a move stands between the two halves of the file steps.
enum class MoveState {
  Planned,     // nothing done yet (a dry run, or a step passed over)
  DoneBefore,  // finishing: moved before the run was stopped
  In,          // the file is at its target as well (put in now, or found as its copy)
  Found,       // finishing: its copy was found at the target, put in before the run was stopped
  BothKept,    // another file is at the target
  Failed,      // it could not be put in
};

// Moves and kills; gives true when one of them failed. No move replaces a
// file: first every moved file is put in at its target (a second name of it,
// or its copy) and each target directory synced once; then, in the reply's
// order, the sources and the killed files go, each directory synced once
// before any files.bbs tells of it. A power cut leaves every file in one
// place at least, and the journal's next run finds its copy and finishes.
bool do_file_steps(Plan& plan, bool dry_run, bool finishing) {
  bool any_failed = false;
  std::vector<MoveState> state(plan.steps.size(), MoveState::Planned);
  std::vector<host::PutCopy> put(plan.steps.size());
  std::set<std::string> new_names, changed;
  for (std::size_t i = 0; i < plan.steps.size(); ++i) {
    PlanStep& step = plan.steps[i];
    if (step.failed || step.kind != Kind::Move) continue;
    // What an interrupted run did is looked at only when finishing.
    const bool from = !finishing || host::name_exists(step.source);
    const bool to = finishing && host::name_exists(step.target);
    if (finishing && !from && to) {
      state[i] = MoveState::DoneBefore;
      continue;
    }
    if (finishing && from && to) {
      // Stopped after the file was put in, before its source went: only its
      // own copy lets the source go. The bytes decide, as a power cut may have
      // made two files of one.
      if (!host::holds_copy_of(step.target, step.source)) {
        state[i] = MoveState::BothKept;
        continue;
      }
      state[i] = MoveState::Found;
      put[i].result = host::PutCopy::Result::Done;
      if (struct stat st; lstat(step.target.c_str(), &st) == 0)
        put[i].device = std::uint64_t(st.st_dev), put[i].inode = std::uint64_t(st.st_ino);
      if (struct stat st; lstat(step.source.c_str(), &st) == 0)
        put[i].source_device = std::uint64_t(st.st_dev), put[i].source_inode = std::uint64_t(st.st_ino);
      new_names.insert(host::directory_part(step.target));
      continue;
    }
    if (dry_run) continue;
    put[i] = host::put_copy(step.source, step.target);
    switch (put[i].result) {
      case host::PutCopy::Result::Done:
        state[i] = MoveState::In;
        new_names.insert(host::directory_part(step.target));
        break;
      case host::PutCopy::Result::Taken: state[i] = MoveState::BothKept; break;
      case host::PutCopy::Result::Failed: state[i] = MoveState::Failed; break;
    }
  }
  if (!dry_run) sync_directories(new_names, "the moves' new names before their sources go");

  for (std::size_t i = 0; i < plan.steps.size(); ++i) {
    PlanStep& step = plan.steps[i];
    if (step.failed || step.kind == Kind::Describe || step.kind == Kind::Add) continue;
    if (step.kind == Kind::Kill) {
      bool there = host::name_exists(step.source);
      if (finishing && !there) continue;
      changed.insert(host::directory_part(step.source));
      sayf("\nKilling file %s", step.shown_source.c_str());
      // A file that is gone already is as good as killed.
      if (!dry_run && there && !host::remove_file(step.source)) step.failed = any_failed = plan.file_left = true;
      say_outcome(step);
      continue;
    }
    if (state[i] == MoveState::DoneBefore) continue;
    if (state[i] != MoveState::Found) sayf("\nMoving %s to %s", step.shown_source.c_str(), step.shown_target.c_str());
    if (dry_run && state[i] != MoveState::BothKept) {
      if (state[i] != MoveState::Found) say_outcome(step);
      continue;
    }
    // The target must still be the file put in: another writer may have put
    // its own in its place meanwhile.
    if (state[i] == MoveState::BothKept ||
        ((state[i] == MoveState::In || state[i] == MoveState::Found) &&
         !host::is_entry(step.target, put[i].device, put[i].inode))) {
      step.failed = any_failed = true;
      say_both_kept(step);
      continue;
    }
    if (state[i] == MoveState::Failed) {
      step.failed = any_failed = plan.file_left = true;
      say_outcome(step);
      continue;
    }
    changed.insert(host::directory_part(step.source));
    // A file that came in under the source's name meanwhile is not the moved one: it stays.
    const bool source_ours = !put[i].source_gone && host::is_entry(step.source, put[i].source_device,
                                                                    put[i].source_inode);
    if (int e = source_ours ? host::disk().unlink(step.source) : 0; e != 0 && e != ENOENT) {
      // The source stays, so its copy goes again: the file is in one place, with its line.
      host::disk().unlink(step.target);
      changed.insert(host::directory_part(step.target));
      step.failed = any_failed = plan.file_left = true;
      say_outcome(step);
      continue;
    }
    if (state[i] != MoveState::Found) say_outcome(step);
  }
  if (!dry_run) sync_directories(changed, "the moves' and kills' directories before the files.bbs");
  return any_failed;
}

// The names the steps of files.bbs number `list` look for in it.
WantedNames names_of(const Plan& plan, std::size_t list) {
  WantedNames names;
  for (const PlanStep& step : plan.steps)
    if (step.list == list || (step.kind == Kind::Move && step.target_list == list)) names.add(step.name);
  return names;
}

// What the files.bbs holds now, surveyed for the steps, with its stamp:
// nothing when it is missing; a files.bbs that is there and cannot be read
// ends the run.
struct Now {
  host::FileStamp stamp;
  ListEdit lines;
};
// Without `entries` only its checksum is taken.
Now read_now(const Plan& plan, std::size_t i, bool entries = true) {
  const PlannedList& list = plan.lists[i];
  Now now{{}, ListEdit(plan.continuation, plan.checksum)};
  now.stamp = host::stamp_of(list.host_path);
  if (!now.stamp.exists && !host::name_exists(list.host_path)) return now;
  FileLines in;
  const bool opened = in.open(list.host_path);
  if (opened) now.lines.survey(in, entries ? names_of(plan, i) : WantedNames());
  if (!opened || in.failed())
    stop_run(failed_on(StopReason::ListNotRead, list.path, in.error()));
  return now;
}

// The steps of the list again, on the lines it holds now: someone changed it
// since it was planned. Steps whose line was there then and is gone now are named.
std::string reapply(const Plan& plan, std::size_t i, ListEdit& lines) {
  std::vector<const PlanStep*> gone;
  std::string changes = apply_steps(plan, i, lines, &gone);
  for (const PlanStep* step : gone)
    if (step->had_line)
      changes += format("\nArea %d %s: its line in %s was removed meanwhile - nothing to change", step->area,
                        step->name.c_str(), plan.lists[i].path.c_str());
  return changes;
}

// Writes the new text of a files.bbs whole beside it, synced, straight from
// the old one. When the file changed since `edit` was surveyed from it, the
// steps go again on what it holds now: `list` then tells of that text, and
// the console lines of its changes go to `changes` (or to the console).
NewText prepare_text(host::FileWriter& out, const Plan& plan, std::size_t i, PlannedList& list, ListEdit& edit,
                     ListChanges* changes) {
  auto cannot_write = [&] { stop_run(failed_on(StopReason::ListNotWritten, list.path, out.error())); };
  // A file that changes faster than it can be read through is left for a later run.
  for (int attempt = 0; attempt < 5; ++attempt) {
    // A files.bbs keeps its line ends; one without any (made anew, empty)
    // gets those the plan chose for it.
    const LineEnds ends = line_ends_of(list.host_path);
    const bool lf = ends == LineEnds::LF || (ends == LineEnds::None && list.new_lf);
    if (!out.replace(list.host_path)) cannot_write();
    NewText text(edit.checksum_kind());
    const bool same = render_over_file(list, edit, [&](std::string_view line) {
      text.add(line);
      lf ? out.raw(line) : out.text(line);
    });
    if (same) {
      if (!out.prepare()) cannot_write();
      return text;
    }
    out.abandon();
    Now now = read_now(plan, i);
    std::string again = reapply(plan, i, now.lines);
    if (changes) changes->replace(std::move(again));
    else say(again);
    note_text_read(list, now.stamp, now.lines);
    edit = std::move(now.lines);
  }
  stop_run(Stop{StopReason::ListKeepsChanging, list.path});
}

// What the plan records of a files.bbs, without what planning held of its
// lines: a files.bbs of many entries is not held twice while it is put in place.
PlannedList record_of(const PlannedList& planned) {
  PlannedList list;
  list.path = planned.path;
  list.host_path = planned.host_path;
  list.existed = planned.existed;
  list.write = planned.write;
  list.before = planned.before;
  list.after = planned.after;
  list.stamp = planned.stamp;
  list.surveyed = planned.surveyed;
  list.changes_pending = planned.changes_pending;
  return list;
}

// Puts the prepared new text of a files.bbs in its place, if the file still
// holds what it was planned from; otherwise the steps go again on what it
// holds now. Right after the rename a tail that a writer still holding the
// old file appended is carried over.
void put_in_place(const Plan& plan, std::size_t i, const PlannedList& planned, host::FileWriter& prepared) {
  PlannedList list = record_of(planned);
  host::RawFile old;
  bool held = list.existed && old.open(list.host_path, false);
  host::FileStamp now = held ? host::stamp_of_open(old.descriptor()) : host::stamp_of(list.host_path);
  bool as_planned = now == list.stamp && !(now.exists && host::changed_lately(now));
  if (!as_planned) {
    // On doubt the text decides: its checksum first, its entries only when
    // the steps must go again (a reply of many answers would hold them twice).
    Now text = read_now(plan, i, false);
    now = text.stamp;
    std::uint64_t sum = text.lines.checksum();
    if (text.stamp.exists && sum == list.after) {
      prepared.abandon();
      return;
    }
    if (!(text.stamp.exists == list.existed && sum == list.before)) {
      text = read_now(plan, i);
      say(reapply(plan, i, text.lines));
      prepared.abandon();
      note_text_read(list, text.stamp, text.lines);
      prepare_text(prepared, plan, i, list, text.lines, nullptr);
      now = list.stamp;
    }
    held = now.exists && old.open(list.host_path, false) && host::stamp_of_open(old.descriptor()) == now;
  }
  if (!prepared.put_in_place())
    stop_run(failed_on(StopReason::ListNotWritten, list.path, prepared.error()));
  if (!held) return;
  host::FileStamp after = host::stamp_of_open(old.descriptor());
  if (after.size <= now.size) return;
  std::string tail(std::size_t(after.size - now.size), '\0');
  tail.resize(old.read_at(now.size, tail.data(), tail.size()));
  // Into the file that was put in place: a files.bbs that is a link stays one.
  if (!tail.empty() && !host::append_synced(prepared.target(), tail))
    stop_run(failed_on(StopReason::ListNotWritten, list.path, errno));
}

// Finishing: the files.bbs is written from what it holds now.
void finish_list(const Plan& plan, std::size_t i, bool dry_run) {
  const PlannedList& list = plan.lists[i];
  Now now = read_now(plan, i);
  std::uint64_t sum = now.lines.checksum();
  if (now.stamp.exists && sum == list.after) return;  // written before the run was stopped
  bool as_planned = now.stamp.exists == list.existed && sum == list.before;
  std::string changes = as_planned ? apply_steps(plan, i, now.lines) : reapply(plan, i, now.lines);
  say(changes);
  sayf("\nSaving %s back to disk\n", list.path.c_str());
  if (dry_run) return;
  host::FileWriter out;
  PlannedList as_read;
  as_read.path = list.path;
  as_read.host_path = list.host_path;
  as_read.new_lf = list.new_lf;
  note_text_read(as_read, now.stamp, now.lines);
  const NewText text = prepare_text(out, plan, i, as_read, now.lines, nullptr);
  note_new_text(as_read, &text);
  put_in_place(plan, i, as_read, out);
}

}  // namespace

void write_journal(const Plan& plan, const JournalFile& journal) { write_journal_file(plan, journal); }

std::size_t carry_out(Plan& plan, const JournalFile& journal, bool dry_run, bool finishing) {
  if (finishing) {
    do_file_steps(plan, dry_run, true);
    std::size_t written = 0;
    const StepsByList by(plan);
    for (bool arrivals : {false, true})
      for (std::size_t i = 0; i < plan.lists.size(); ++i)
        if (plan.lists[i].write && by.arriving[i].empty() != arrivals) finish_list(plan, i, dry_run), ++written;
    // A file that could not be moved or killed keeps the reply for the run after the mend.
    if (!plan.file_left && !plan.reply.empty()) mark_reply_received(plan.what, plan.reply, plan.kill_reply, dry_run);
    if (!plan.file_left && !plan.receipt.empty())
      send_receipt(plan, journal, [&] { write_journal_file(plan, journal); }, dry_run, true);
    if (!dry_run && !host::remove_durably(journal.host))
      stop_run(Stop{StopReason::JournalNotRemoved, journal.shown});
    return written;
  }

  // Nothing changes before every new files.bbs is whole on the disk beside
  // the old one: a full disk or a write error ends the run here, with the
  // board as it was and no journal. One files.bbs at a time is read through
  // and written; what stays in memory are the steps and the entries they name.
  std::vector<host::FileWriter> prepared(plan.lists.size());
  std::vector<ListChanges> changes(plan.lists.size());
  // Built after do_file_steps' first turn too: a move that failed brings nothing.
  auto prepare_all = [&] {
    const StepsByList by(plan);
    for (std::size_t i = 0; i < plan.lists.size(); ++i) {
      PlannedList& list = plan.lists[i];
      ListEdit text = list.survey;
      changes[i].begin(plan, by.own[i]);
      const bool first = list.changes_pending;
      list.changes_pending = false;
      apply_steps_noting(plan, i, text, nullptr, &by, [&](const PlanStep& step, std::string line) {
        if (first) plan.steps[std::size_t(&step - plan.steps.data())].change_line = line;
        changes[i].note(step, std::move(line));
      });
      note_old_text(list, list.survey);
      prepared[i].abandon();
      if (text.unchanged()) {
        note_new_text(list, nullptr);
      } else if (dry_run) {
        work_out_new_text(list, text);
        // A dry run ends where the real one would: at a files.bbs that cannot be replaced.
        if (list.write)
          if (int error = host::replace_error(list.host_path, false))
            stop_run(failed_on(StopReason::ListNotWritten, list.path, error));
      } else {
        NewText now = prepare_text(prepared[i], plan, i, list, text, &changes[i]);
        note_new_text(list, &now);
        if (!list.write) prepared[i].abandon();
      }
    }
  };
  prepare_all();
  if (!dry_run) write_journal_file(plan, journal);
  if (do_file_steps(plan, dry_run, false)) {
    // The lines of the files that stayed stay with them.
    prepare_all();
    if (!dry_run) write_journal_file(plan, journal);
  }

  std::size_t written = 0;
  bool updating = false;
  const StepsByList by(plan);
  // The areas that only lose or change lines first, then those that moved files come into.
  for (bool arrivals : {false, true}) {
    for (std::size_t i = 0; i < plan.lists.size(); ++i) {
      if (!plan.lists[i].write || by.arriving[i].empty() == arrivals) continue;
      if (arrivals && !updating) {
        say("\nUpdating Files.Bbs from moved files");
        updating = true;
      }
      changes[i].say_them();
      sayf("\nSaving %s back to disk\n", plan.lists[i].path.c_str());
      if (!dry_run) put_in_place(plan, i, plan.lists[i], prepared[i]);
      ++written;
    }
  }
  // A file that could not be moved or killed (unreadable, a disk full or
  // failing) keeps the reply unread: the run after the mend does it, and
  // finds done what was done.
  if (!plan.file_left && !plan.reply.empty()) mark_reply_received(plan.what, plan.reply, plan.kill_reply, dry_run);
  if (!plan.file_left && !plan.receipt.empty())
    send_receipt(plan, journal, [&] { write_journal_file(plan, journal); }, dry_run, false);
  if (!dry_run && !host::remove_durably(journal.host))
    stop_run(Stop{StopReason::JournalNotRemoved, journal.shown});
  return written;
}
