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

#include "common/charset.h"
#include "common/console.h"
#include "common/text.h"
#include "host/attributes.h"
#include "host/file_moves.h"
#include "host/file_stamp.h"
#include "host/file_writer.h"
#include "host/raw_file.h"
#include "host/disk.h"
#include "host/durable_remove.h"
#include "tarneler/apply/base_receipt.h"
#include "tarneler/apply/base_reply_mark.h"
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

// What a move or kill that was tried came to.
OutcomeRecord step_record(const PlanStep& step) {
  OutcomeKind kind = step.kind == Kind::Kill ? (step.failed ? OutcomeKind::KillFailed : OutcomeKind::Killed)
                                             : (step.failed ? OutcomeKind::MoveFailed : OutcomeKind::Moved);
  return {.kind = kind,
          .area = step.area,
          .to_area = step.kind == Kind::Kill ? std::int16_t(0) : step.move_to,
          .name = step.name,
          .note = step.kind == Kind::Move && !step.failed ? std::string(step.unmapped) : std::string(),
          .charset = step.charset};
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

// Moves and kills. No move replaces a file: first every moved file is put in
// at its target (a second name of it, or its copy) and each target directory
// synced once; then, in the reply's order, the sources and the killed files
// go, each directory synced once before any files.bbs tells of it. A power
// cut leaves every file in one place at least, and the journal's next run
// finds its copy and finishes.
class FileSteps {
 public:
  FileSteps(Plan& plan, bool dry_run, bool finishing, OutcomeSink& outcomes)
      : plan_(plan), dry_run_(dry_run), finishing_(finishing), outcomes_(outcomes),
        state_(plan.steps.size(), MoveState::Planned), put_(plan.steps.size()) {}

  // Gives true when one of them failed.
  bool run() {
    for (std::size_t i = 0; i < plan_.steps.size(); ++i)
      if (!plan_.steps[i].failed && plan_.steps[i].kind == Kind::Move) put_in(i);
    if (!dry_run_) sync_directories(new_names_, "the moves' new names before their sources go");
    for (std::size_t i = 0; i < plan_.steps.size(); ++i) {
      PlanStep& step = plan_.steps[i];
      if (step.failed || step.kind == Kind::Describe || step.kind == Kind::Add) continue;
      if (step.kind == Kind::Kill) kill(step);
      else take_source(i, step);
    }
    if (!dry_run_) sync_directories(changed_, "the moves' and kills' directories before the files.bbs");
    return any_failed_;
  }

 private:
  // The first half of a move: the file put in at its target. What an
  // interrupted run did is looked at only when finishing.
  void put_in(std::size_t i) {
    const PlanStep& step = plan_.steps[i];
    const bool from = !finishing_ || host::name_exists(step.source);
    const bool to = finishing_ && host::name_exists(step.target);
    if (finishing_ && !from && to) {
      state_[i] = MoveState::DoneBefore;
      return;
    }
    if (finishing_ && from && to) return found_at_target(i, step);
    if (dry_run_) return;
    put_[i] = host::put_copy(step.source, step.target);
    switch (put_[i].result) {
      case host::PutCopy::Result::Done:
        state_[i] = MoveState::In;
        new_names_.insert(host::directory_part(step.target));
        break;
      case host::PutCopy::Result::Taken: state_[i] = MoveState::BothKept; break;
      case host::PutCopy::Result::Failed: state_[i] = MoveState::Failed; break;
    }
  }

  // Stopped after the file was put in, before its source went: only its own
  // copy lets the source go. The bytes decide, as a power cut may have made
  // two files of one.
  void found_at_target(std::size_t i, const PlanStep& step) {
    if (!host::holds_copy_of(step.target, step.source)) {
      state_[i] = MoveState::BothKept;
      return;
    }
    state_[i] = MoveState::Found;
    put_[i].result = host::PutCopy::Result::Done;
    if (struct stat st; lstat(step.target.c_str(), &st) == 0)
      put_[i].device = std::uint64_t(st.st_dev), put_[i].inode = std::uint64_t(st.st_ino);
    if (struct stat st; lstat(step.source.c_str(), &st) == 0)
      put_[i].source_device = std::uint64_t(st.st_dev), put_[i].source_inode = std::uint64_t(st.st_ino);
    new_names_.insert(host::directory_part(step.target));
  }

  void kill(PlanStep& step) {
    bool there = host::name_exists(step.source);
    if (finishing_ && !there) return;
    changed_.insert(host::directory_part(step.source));
    outcomes_.note({.kind = OutcomeKind::Killing,
                    .area = step.area,
                    .name = step.name,
                    .path = step.shown_source,
                    .charset = step.charset});
    // A file that is gone already is as good as killed.
    if (!dry_run_ && there && !host::remove_file(step.source)) step.failed = any_failed_ = plan_.file_left = true;
    outcomes_.note(step_record(step));
  }

  // The second half of a move: its source goes.
  void take_source(std::size_t i, PlanStep& step) {
    const MoveState state = state_[i];
    if (state == MoveState::DoneBefore) return;
    if (state != MoveState::Found)
      outcomes_.note({.kind = OutcomeKind::Moving,
                      .area = step.area,
                      .to_area = step.move_to,
                      .name = step.name,
                      .path = step.shown_source,
                      .target = step.shown_target,
                      .charset = step.charset});
    if (dry_run_ && state != MoveState::BothKept) {
      if (state != MoveState::Found) outcomes_.note(step_record(step));
      return;
    }
    // The target must still be the file put in: another writer may have put
    // its own in its place meanwhile.
    if (state == MoveState::BothKept || ((state == MoveState::In || state == MoveState::Found) &&
                                         !host::is_entry(step.target, put_[i].device, put_[i].inode))) {
      step.failed = any_failed_ = true;
      outcomes_.note({.kind = OutcomeKind::BothKept,
                    .area = step.area,
                    .to_area = step.move_to,
                    .name = step.name,
                    .charset = step.charset});
      return;
    }
    if (state == MoveState::Failed) return failed(step);
    changed_.insert(host::directory_part(step.source));
    // A file that came in under the source's name meanwhile is not the moved one: it stays.
    const bool source_ours =
        !put_[i].source_gone && host::is_entry(step.source, put_[i].source_device, put_[i].source_inode);
    if (int e = source_ours ? host::disk().unlink(step.source) : 0; e != 0 && e != ENOENT) {
      // The source stays, so its copy goes again: the file is in one place, with its line.
      host::disk().unlink(step.target);
      changed_.insert(host::directory_part(step.target));
      return failed(step);
    }
    if (state != MoveState::Found) outcomes_.note(step_record(step));
  }

  // Not put in, or its source could not go: a cause the sysop can mend.
  void failed(PlanStep& step) {
    step.failed = any_failed_ = plan_.file_left = true;
    outcomes_.note(step_record(step));
  }

  Plan& plan_;
  const bool dry_run_, finishing_;
  OutcomeSink& outcomes_;
  std::vector<MoveState> state_;
  std::vector<host::PutCopy> put_;
  std::set<std::string> new_names_, changed_;
  bool any_failed_ = false;
};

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
    else say_text(again, list.charset);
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
  list.new_lf = planned.new_lf;
  list.charset = planned.charset;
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
      say_text(reapply(plan, i, text.lines), list.charset);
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
void finish_list(const Plan& plan, std::size_t i, bool dry_run, OutcomeSink& outcomes) {
  const PlannedList& list = plan.lists[i];
  Now now = read_now(plan, i);
  std::uint64_t sum = now.lines.checksum();
  if (now.stamp.exists && sum == list.after) return;  // written before the run was stopped
  // As planned, every step finds the line it found then, and none is named as gone.
  say_text(reapply(plan, i, now.lines), list.charset);
  outcomes.note({.kind = OutcomeKind::Saving, .path = list.path, .charset = list.charset});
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

// The unit's last steps, once its files.bbs are written: the reply marked
// received, its receipt sent, under -K the reply deleted, the journal
// removed. A reply of a base is deleted after its receipt, which links to it.
void close_unit(Plan& plan, const JournalFile& journal, bool dry_run, bool finishing, OutcomeSink& outcomes) {
  // A file that could not be moved or killed (unreadable, a disk full or
  // failing) keeps the reply unread: the run after the mend does it, and
  // finds done what was done.
  if (!plan.file_left) {
    if (!plan.reply.empty()) mark_reply_received(plan.what, plan.reply, plan.kill_reply, dry_run, outcomes);
    if (plan.base_reply.in_base()) mark_base_reply(plan.what, plan.base_reply, dry_run, outcomes, plan.kill_reply);
    const auto rewrite = [&] { write_journal_file(plan, journal); };
    if (!plan.receipt.empty() && plan.base_reply.in_base())
      send_base_receipt(plan, journal, rewrite, dry_run, finishing, outcomes);
    else if (!plan.receipt.empty())
      send_receipt(plan, journal, rewrite, dry_run, finishing, outcomes);
    if (plan.base_reply.in_base() && plan.kill_reply)
      kill_base_reply(plan.what, plan.base_reply, dry_run, outcomes);
  }
  if (!dry_run && !host::remove_durably(journal.host)) stop_run(Stop{StopReason::JournalNotRemoved, journal.shown});
}

// Finishing the unit of an interrupted run from its journal.
std::size_t finish_unit(Plan& plan, const JournalFile& journal, bool dry_run, OutcomeSink& outcomes) {
  FileSteps(plan, dry_run, true, outcomes).run();
  std::size_t written = 0;
  const StepsByList by(plan);
  for (bool arrivals : {false, true})
    for (std::size_t i = 0; i < plan.lists.size(); ++i)
      if (plan.lists[i].write && by.arriving[i].empty() != arrivals) finish_list(plan, i, dry_run, outcomes), ++written;
  close_unit(plan, journal, dry_run, true, outcomes);
  return written;
}

// Every new files.bbs of the plan prepared whole beside its old one (in a
// dry run: worked out), with the console lines of its changes. Made again
// after the file steps when one failed: a move that failed brings nothing.
void prepare_all(Plan& plan, std::vector<host::FileWriter>& prepared, std::vector<ListChanges>& changes,
                 bool dry_run) {
  const StepsByList by(plan);
  for (std::size_t i = 0; i < plan.lists.size(); ++i) {
    PlannedList& list = plan.lists[i];
    ListEdit text = list.survey;
    changes[i].begin(plan, by.own[i], list.charset);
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
}

// The prepared files.bbs put in place: the areas that only lose or change
// lines first, then those that moved files come into.
std::size_t put_all_in_place(const Plan& plan, std::vector<host::FileWriter>& prepared,
                             const std::vector<ListChanges>& changes, bool dry_run, OutcomeSink& outcomes) {
  std::size_t written = 0;
  bool updating = false;
  const StepsByList by(plan);
  for (bool arrivals : {false, true}) {
    for (std::size_t i = 0; i < plan.lists.size(); ++i) {
      if (!plan.lists[i].write || by.arriving[i].empty() == arrivals) continue;
      if (arrivals && !updating) {
        outcomes.note({.kind = OutcomeKind::UpdatingFromMoves});
        updating = true;
      }
      changes[i].say_them();
      outcomes.note({.kind = OutcomeKind::Saving, .path = plan.lists[i].path, .charset = plan.lists[i].charset});
      if (!dry_run) put_in_place(plan, i, plan.lists[i], prepared[i]);
      ++written;
    }
  }
  return written;
}

// After a file that could not be moved or killed the journal names no reply
// to mark: a run killed from here on, and finished by the next, keeps the
// reply unread as this one does (and under -K does not delete it).
void write_journal_leaving_reply(Plan& plan, const JournalFile& journal) {
  if (!plan.file_left) return write_journal_file(plan, journal);
  Plan without;  // the reply's parts only, swapped out and back: the steps are not held twice
  std::swap(without.reply, plan.reply);
  std::swap(without.base_reply, plan.base_reply);
  std::swap(without.kill_reply, plan.kill_reply);
  std::swap(without.receipt, plan.receipt);
  const auto back = [&] {
    std::swap(without.reply, plan.reply);
    std::swap(without.base_reply, plan.base_reply);
    std::swap(without.kill_reply, plan.kill_reply);
    std::swap(without.receipt, plan.receipt);
  };
  try {
    write_journal_file(plan, journal);
  } catch (...) {
    back();
    throw;
  }
  back();
}

}  // namespace

void write_journal(const Plan& plan, const JournalFile& journal) { write_journal_file(plan, journal); }

std::size_t carry_out(Plan& plan, const JournalFile& journal, bool dry_run, bool finishing, OutcomeSink& outcomes) {
  if (finishing) return finish_unit(plan, journal, dry_run, outcomes);
  // Nothing changes before every new files.bbs is whole on the disk beside
  // the old one: a full disk or a write error ends the run here, with the
  // board as it was and no journal. One files.bbs at a time is read through
  // and written; what stays in memory are the steps and the entries they name.
  std::vector<host::FileWriter> prepared(plan.lists.size());
  std::vector<ListChanges> changes(plan.lists.size());
  prepare_all(plan, prepared, changes, dry_run);
  if (!dry_run) write_journal_file(plan, journal);
  if (FileSteps(plan, dry_run, false, outcomes).run()) {
    // The lines of the files that stayed stay with them.
    prepare_all(plan, prepared, changes, dry_run);
    if (!dry_run) write_journal_leaving_reply(plan, journal);
  }
  const std::size_t written = put_all_in_place(plan, prepared, changes, dry_run, outcomes);
  close_unit(plan, journal, dry_run, false, outcomes);
  return written;
}
