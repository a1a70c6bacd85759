#include "tarneler/apply/unit_of_work.h"

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <ctime>
#include <exception>
#include <sys/stat.h>
#include <functional>
#include <new>
#include <optional>
#include <vector>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "common/charset.h"
#include "common/console.h"
#include "common/failure_reason.h"
#include "common/fatal.h"
#include "common/text.h"
#include "host/attributes.h"
#include "host/file_errors.h"
#include "host/file_moves.h"
#include "host/file_writer.h"
#include "host/raw_file.h"
#include "host/file_stamp.h"
#include "host/dos_name_cache.h"
#include "host/dos_path.h"
#include "host/disk.h"
#include "host/durable_remove.h"
#include "host/link_way.h"
#include "tarneler/apply/file_ops.h"
#include "tarneler/apply/list_changes.h"
#include "tarneler/apply/receipt.h"
#include "tarneler/apply/reply_mark.h"

namespace {

using Kind = PlanStep::Kind;
using Answer = host::NameCache::Answer;

class Planner {
 public:
  Planner(const AreaTable& areas, ContinuationRule continuation)
      : areas_(areas), continuation_(std::move(continuation)) {}

  Plan take(const EntryList& work) {
    try {
      // Each files.bbs is read once, keeping only the entries the work names.
      for (const file_entry& entry : work) wanted_.add(entry.name);
      plan_.steps.reserve(work.size());
      for (const file_entry& entry : work) {
        file_entry copy = entry;
        decide(copy);
      }
    } catch (const std::bad_alloc&) {
      fail(kOutOfMemory);
    }
    return std::move(plan_);
  }

  // The same from a work list handed over: each entry's texts go into its
  // step and the entry goes, so that a big reply is not held twice.
  Plan take(EntryList&& work) {
    try {
      for (const file_entry& entry : work) wanted_.add(entry.name);
      plan_.steps.reserve(work.size());
      while (!work.empty()) {
        decide(work.front());
        work.pop_front();
      }
    } catch (const std::bad_alloc&) {
      fail(kOutOfMemory);
    }
    return std::move(plan_);
  }

 private:
  // The files.bbs of an area, read when it is first needed.
  std::size_t list_of(const std::string& path, bool as_target) {
    // Finding the file reads the area's directory: once per files.bbs, not once per entry.
    auto seen = by_dos_path_.find(path);
    if (seen != by_dos_path_.end()) return known_list(seen->second, path, as_target);
    // An existing one in whatever case; a new one spelled FILES.BBS, as a DOS board has it.
    std::string host_path = files_bbs_host_path(path);
    // Two areas whose directories are written differently can share one files.bbs.
    if (auto known = lists_.find(host_path); known != lists_.end())
      return known_list(by_dos_path_[path] = known->second, path, as_target);
    // A host area's files.bbs is named as the disk spells it (FILES.BBS when it
    // is made anew): the path a log shows is one the sysop can open.
    const std::string& named = path.starts_with('/') ? host_path : path;
    sayf("\nReading %s", named.c_str());
    PlannedList list;
    list.path = named;
    list.host_path = host_path;
    list.existed = true;
    list.stamp = host::stamp_of(host_path);
    FileLines in;
    if (in.open(host_path)) {
      list.survey = ListEdit(continuation_);
      list.survey.survey(in, wanted_);
      list.surveyed = true;
      // A read error taken for the end would plan from a file cut short.
      if (in.failed())
        fail(format("\ncannot read %s: %s\n", path.c_str(), failure_reason(path, in.error()).c_str()));
    } else if (host::name_exists(host_path)) {
      // One that is there but cannot be read is no new one: its descriptions would be lost.
      fail(format("\ncannot read %s: %s\n", path.c_str(), failure_reason(path, in.error()).c_str()));
    } else if (!as_target) {
      fail(format("\ncannot open %s: %s\n", path.c_str(), failure_reason(path, in.error()).c_str()));
    } else {
      sayf("\nCannot open %s", named.c_str());
      say("\nMaking a new one");
      list.existed = false;
      list.survey = ListEdit(continuation_);
      list.surveyed = true;
    }
    plan_.lists.push_back(std::move(list));
    return by_dos_path_[path] = lists_[host_path] = plan_.lists.size() - 1;
  }

  // The list of an area whose files.bbs was read already (and not passed
  // over): a reply names the same few areas thousands of times.
  std::optional<std::size_t> list_of_area(std::int16_t area, bool as_target) const {
    if (area < 0 || std::size_t(area) >= by_area_.size() || by_area_[std::size_t(area)] == kNoList) return {};
    const std::size_t list = by_area_[std::size_t(area)];
    if (!as_target && !plan_.lists[list].existed) known_list(list, *files_bbs_path(areas_, area), as_target);
    return list;
  }
  std::size_t remember_list(std::int16_t area, std::size_t list) {
    if (std::size_t(area) >= by_area_.size()) by_area_.resize(std::size_t(area) + 1, kNoList);
    return by_area_[std::size_t(area)] = list;
  }

  std::size_t known_list(std::size_t list, const std::string& path, bool as_target) const {
    // Made anew for a moved file, but the area's own entries need the one it had.
    if (!as_target && !plan_.lists[list].existed) fail(format("\ncannot open %s", path.c_str()));
    return list;
  }

  // A refusal is shown, and kept for the reply's receipt.
  void refuse(std::string line) {
    say("\n" + line);
    plan_.notes.refused.push_back(std::move(line));
  }

  // A directory is no file of the area: nothing is done with it, and no
  // receipt tells of it (a new line, a move or a kill; a line it has already
  // may be described).
  void pass_over_directory(const file_entry& entry) const {
    sayf("\n'%s' in area %d is a directory - passed over", entry.name.c_str(), int(entry.area));
  }

  // Two file operations of one unit on one place could not be told apart when
  // the unit is done a second time.
  bool touched_before(const std::string& host_path, const file_entry& entry, std::int16_t area) {
    if (!touched_.count(host_path)) return false;
    refuse(format("File '%s' in area %d has an earlier move or kill in this reply - skipping", entry.name.c_str(), area));
    return true;
  }

  // A files.bbs that is a symbolic link is read and written only where the
  // link leads to a file beside it, in the area's own directory: one to a
  // system file, into another area or to a name not there would turn the
  // rewrite on a file that is not the area's. Such an area is passed over
  // for the run, said once; its answers wait.
  bool passed_over(const std::string& path) {
    auto [known, fresh] = passed_over_.try_emplace(path, false);
    if (!fresh) return known->second;
    const std::string host_path = files_bbs_host_path(path);
    const host::LinkWay way = host::where_link_leads(host_path);
    if (!way.link || (way.beside && way.exists)) return false;
    const std::string& named = path.starts_with('/') ? host_path : path;
    const std::string file = shown(way.file);
    if (way.loop)
      refuse(format("%s is a symbolic link that leads round in a loop - passed over", named.c_str()));
    else if (!way.exists)
      refuse(format("%s is a symbolic link to %s, which is not there - passed over", named.c_str(), file.c_str()));
    else if (int other = area_of_directory(host::directory_part(way.file)))
      refuse(format("%s is a symbolic link to %s, in the directory of area %d - passed over", named.c_str(),
                    file.c_str(), other));
    else if (way.file.starts_with(host::real_directory(host::directory_part(host_path)) + "/"))
      refuse(format("%s is a symbolic link to %s, below the area's directory - passed over", named.c_str(),
                    file.c_str()));
    else
      refuse(format("%s is a symbolic link to %s, outside the areas - passed over", named.c_str(), file.c_str()));
    plan_.area_passed_over = true;
    return known->second = true;
  }

  // The area whose directory is `real_dir` (links resolved); 0 for none.
  // The areas' directories are looked up once, when a link first needs them.
  int area_of_directory(const std::string& real_dir) {
    if (!area_dirs_) {
      area_dirs_.emplace();
      for (int area = areas_.last(); area >= 1; --area)
        if (const std::string& dir = areas_.directory(area); !dir.empty())
          if (std::string real = host::real_directory(names_.directory(dir)); !real.empty())
            (*area_dirs_)[real] = area;  // the lowest number of a shared directory
    }
    auto found = area_dirs_->find(real_dir);
    return found == area_dirs_->end() ? 0 : found->second;
  }

  // Takes the entry's description, continuation lines and note into its step.
  void decide(file_entry& entry) {
    const std::int16_t area = entry.area;
    // A file reported without any line may be the first of an area without files.bbs.
    std::optional<std::size_t> list = list_of_area(area, entry.reported_undescribed);
    if (!list) {
      auto path = files_bbs_path(areas_, area);
      if (!path) {
        plan_.area_without_directory = true;
        if (no_directory_.insert(area).second) refuse(format("Area %d has no directory! Skipping its entries", area));
        return;
      }
      if (passed_over(*path)) return;
      list = remember_list(area, list_of(*path, entry.reported_undescribed));
    }
    PlanStep step;
    step.list = *list;
    step.area = area;
    step.name = entry.name;
    step.description = std::move(entry.description);
    step.further = std::move(entry.further);
    step.unmapped = std::move(entry.unmapped);
    if (!is_plain_name(entry.name)) {
      refuse(format("File '%s' is not a plain file name! Skipping!", shown(entry.name).c_str()));
      return;
    }
    if ((entry.kill || entry.move_to) && is_files_bbs_name(entry.name)) {
      refuse(format("File '%s' is the area's file list! Skipping!", entry.name.c_str()));
      return;
    }
    const std::string source = *area_file_path(areas_, area, entry.name);
    // The name as the entry spells it: the shown path is capitalised.
    Answer here = names_.find(directory_of(source) + entry.name);
    if (here.kind == Answer::Kind::Ambiguous) {
      refuse(format("File '%s' is ambiguous in area %d - skipping", entry.name.c_str(), area));
      return;
    }
    step.same_spelling = here.several;
    step.source = here.host_path;
    step.shown_source = source;
    // The file's line as the unit found it.
    const std::string* line = plan_.lists[step.list].survey.find(entry.name, step.same_spelling);
    if (entry.kill) {
      if (here.kind == Answer::Kind::Missing && !line) {
        refuse(format("File '%s' is not in area %d - nothing to kill", entry.name.c_str(), area));
        return;
      }
      if (touched_before(here.host_path, entry, area)) return;
      host::Attributes a = host::attributes(here.host_path);
      if (a.exists && a.directory) return pass_over_directory(entry);
      if (a.exists && a.read_only) {
        refuse(format("File '%s' could not be killed in area %d - its line stays", entry.name.c_str(), area));
        return;
      }
      step.kind = Kind::Kill;
      names_.removed(here.host_path);
      touched_.insert(here.host_path);
    } else if (entry.move_to) {
      if (!plan_move(entry, step, source, here)) return;
    } else if (!line && moved_in_.count(here.host_path)) {
      // Its line comes with it, behind the area's own changes.
      refuse(format("File '%s' is moved into area %d by this reply", entry.name.c_str(), area));
      return;
    } else if (entry.reported) {
      // A report is older than the files.bbs whenever anything was applied
      // since it was made: what was typed since stays.
      if (!line && entry.reported_undescribed && here.kind != Answer::Kind::Missing &&
          !touched_.count(here.host_path)) {
        if (host::attributes(here.host_path).directory) return pass_over_directory(entry);
        step.kind = Kind::Add;  // reported as a file of the area that has no line
        plan_.steps.push_back(std::move(step));
        return;
      }
      if (!line || !still_as_reported(*line, entry.name, *entry.reported)) {
        refuse(format("Area %d %s: described since the report - left as it is", area, entry.name.c_str()));
        return;
      }
      step.kind = Kind::Describe;
    } else if (line) {
      step.kind = Kind::Describe;
    } else if (here.kind != Answer::Kind::Missing && !touched_.count(here.host_path)) {
      if (host::attributes(here.host_path).directory) return pass_over_directory(entry);
      step.kind = Kind::Add;  // a file of the area without its line gets one
    } else {
      refuse(format("File '%s' is not in area %d - no line written", entry.name.c_str(), area));
      return;
    }
    plan_.steps.push_back(std::move(step));
  }

  bool plan_move(const file_entry& entry, PlanStep& step, const std::string& source, const Answer& here) {
    const std::int16_t area = entry.area, to = entry.move_to;
    auto target = area_file_path(areas_, to, entry.name);
    if (!target || !is_directory(directory_of(*target))) {
      refuse(format("Area %d has no directory - File '%s' not moved!", to, entry.name.c_str()));
      // An answer for that area as well: the reply stays to be applied once the area has its directory.
      plan_.area_without_directory = true;
      return false;
    }
    const std::optional<std::size_t> target_list = list_of_area(to, true);
    if (!target_list && passed_over(*files_bbs_path(areas_, to))) return false;
    if (here.kind == Answer::Kind::Missing &&
        names_.find(directory_of(*target) + entry.name).kind != Answer::Kind::Missing) {
      // A reply applied again, once a part it could not do is mended.
      refuse(format("File '%s' is in area %d already - nothing to move", entry.name.c_str(), to));
      return false;
    }
    if (here.kind == Answer::Kind::Missing) {
      refuse(format("File '%s' is not in area %d - not moved", entry.name.c_str(), area));
      return false;
    }
    if (host::attributes(here.host_path).directory) {
      pass_over_directory(entry);
      return false;
    }
    if (touched_before(here.host_path, entry, area)) return false;
    Answer there = names_.find(directory_of(*target) + entry.name);
    std::string to_host = host::spelled_like(there.host_path, here.host_path);
    if (is_own_path(source, *target, here.host_path, to_host)) {
      refuse(format("File '%s' cannot moved to its own path!\nSkipping!", entry.name.c_str()));
      return false;
    }
    if (there.kind != Answer::Kind::Missing) {
      refuse(format("File '%s' already exists in area %d - not moved", entry.name.c_str(), to));
      return false;
    }
    if (touched_before(to_host, entry, to)) return false;
    step.kind = Kind::Move;
    step.move_to = to;
    step.target = to_host;
    step.shown_target = *target;
    step.target_list = target_list ? *target_list : remember_list(to, list_of(*files_bbs_path(areas_, to), true));
    names_.removed(here.host_path);
    names_.added(to_host);
    touched_.insert(here.host_path);
    touched_.insert(to_host);
    moved_in_.insert(to_host);
    return true;
  }

  // Looked up once for each directory: a reply moves thousands of files into a few areas.
  bool is_directory(const std::string& dos_dir) {
    auto [at, fresh] = directories_.try_emplace(dos_dir, false);
    if (fresh) at->second = host::attributes(host::resolve(dos_dir)).directory;
    return at->second;
  }

  const AreaTable& areas_;
  const ContinuationRule continuation_;
  WantedNames wanted_;
  host::NameCache names_;
  std::unordered_map<std::string, bool> directories_;
  Plan plan_;
  std::unordered_map<std::string, std::size_t> lists_;        // host path of a files.bbs -> its list
  std::unordered_map<std::string, std::size_t> by_dos_path_;  // its DOS path as an area gives it -> its list
  static constexpr std::size_t kNoList = std::size_t(-1);
  std::vector<std::size_t> by_area_;  // area number -> its list, kNoList until read
  std::unordered_set<std::string> touched_;             // places of the unit's file operations
  std::unordered_set<std::string> moved_in_;            // places the unit's moves bring files to
  std::set<int> no_directory_;
  std::unordered_map<std::string, bool> passed_over_;  // DOS path of a files.bbs -> passed over as a link
  std::optional<std::unordered_map<std::string, int>> area_dirs_;  // real directory -> its area
};

// ---------------------------------------------------------------- carrying out


// The directories whose entries the file steps changed are synced before any
// files.bbs tells of the change: a rename or an unlink that a power cut takes
// back must not leave a line without its file or a file without its line.
void sync_directories(const std::set<std::string>& dirs, std::string_view why) {
  for (const std::string& dir : dirs)
    if (!host::disk().sync_dir(dir, why))
      fail(format("\nCannot write the directory %s: %s\n", shown(dir).c_str(), host::error_text(errno).c_str()));
}

void write_journal_file(const Plan& plan, const JournalFile& journal) {
  host::FileWriter out;
  auto cannot_write = [&] {
    fail(format("\nCannot write the journal %s: %s\n", journal.shown.c_str(),
                failure_reason(journal.shown, out.error()).c_str()));
  };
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
      if (!dry_run && there && !host::remove_file(step.source)) step.failed = any_failed = true;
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
      step.failed = any_failed = true;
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
      step.failed = any_failed = true;
      say_outcome(step);
      continue;
    }
    if (state[i] != MoveState::Found) say_outcome(step);
  }
  if (!dry_run) sync_directories(changed, "the moves' and kills' directories before the files.bbs");
  return any_failed;
}

// The console's word for the continuation lines of an entry.
std::string more_lines(std::size_t n) {
  if (n == 0) return {};
  return format(" (+%zu %s)", n, n == 1 ? "line" : "lines");
}

// The entry's continuation lines are these, the last line's line feed aside.
bool same_further_lines(const ListEdit::Entry& entry, const std::vector<std::string>& further) {
  if (entry.size() != further.size() + 1) return false;
  for (std::size_t i = 0; i < further.size(); ++i) {
    std::string_view was = entry[i + 1], now = further[i];
    if (was.ends_with('\n')) was.remove_suffix(1);
    if (now.ends_with('\n')) now.remove_suffix(1);
    if (was != now) return false;
  }
  return true;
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
Now read_now(const Plan& plan, std::size_t i) {
  const PlannedList& list = plan.lists[i];
  Now now{{}, ListEdit(plan.continuation, plan.checksum)};
  now.stamp = host::stamp_of(list.host_path);
  if (!now.stamp.exists && !host::name_exists(list.host_path)) return now;
  FileLines in;
  const bool opened = in.open(list.host_path);
  if (opened) now.lines.survey(in, names_of(plan, i));
  if (!opened || in.failed())
    fail(format("\ncannot read %s: %s\n", list.path.c_str(), failure_reason(list.path, in.error()).c_str()));
  return now;
}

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
    fail(format("\ncannot read %s: %s\n", list.path.c_str(), failure_reason(list.path, in.error()).c_str()));
  return same;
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

// Writes the new text of a files.bbs whole beside it, synced, straight from
// the old one. When the file changed since `edit` was surveyed from it, the
// steps go again on what it holds now: `list` then tells of that text, and
// the console lines of its changes go to `changes` (or to the console).
NewText prepare_text(host::FileWriter& out, const Plan& plan, std::size_t i, PlannedList& list, ListEdit& edit,
                     ListChanges* changes) {
  auto cannot_write = [&] {
    fail(format("\ncannot write %s: %s\n", list.path.c_str(), failure_reason(list.path, out.error()).c_str()));
  };
  // A file that changes faster than it can be read through is left for a later run.
  for (int attempt = 0; attempt < 5; ++attempt) {
    // A files.bbs kept with LF line ends stays so.
    const bool lf = first_line_ends_in_lf(list.host_path);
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
    list.existed = now.stamp.exists;
    list.stamp = now.stamp;
    list.before = now.lines.checksum();
    edit = std::move(now.lines);
  }
  fail(format("\n%s changes while it is written - try later", list.path.c_str()));
}

// Puts the prepared new text of a files.bbs in its place, if the file still
// holds what it was planned from; otherwise the steps go again on what it
// holds now. Right after the rename a tail that a writer still holding the
// old file appended is carried over.
void put_in_place(const Plan& plan, std::size_t i, const PlannedList& planned, host::FileWriter& prepared) {
  PlannedList list = planned;
  host::RawFile old;
  bool held = list.existed && old.open(list.host_path, false);
  host::FileStamp now = held ? host::stamp_of_open(old.descriptor()) : host::stamp_of(list.host_path);
  bool as_planned = now == list.stamp && !(now.exists && host::changed_lately(now));
  if (!as_planned) {
    // On doubt the text decides.
    Now text = read_now(plan, i);
    now = text.stamp;
    std::uint64_t sum = text.lines.checksum();
    if (text.stamp.exists && sum == list.after) {
      prepared.abandon();
      return;
    }
    if (!(text.stamp.exists == list.existed && sum == list.before)) {
      say(reapply(plan, i, text.lines));
      prepared.abandon();
      list.existed = text.stamp.exists;
      list.stamp = text.stamp;
      list.before = sum;
      prepare_text(prepared, plan, i, list, text.lines, nullptr);
      now = list.stamp;
    }
    held = now.exists && old.open(list.host_path, false) && host::stamp_of_open(old.descriptor()) == now;
  }
  if (!prepared.put_in_place())
    fail(format("\ncannot write %s: %s\n", list.path.c_str(), failure_reason(list.path, prepared.error()).c_str()));
  if (!held) return;
  host::FileStamp after = host::stamp_of_open(old.descriptor());
  if (after.size <= now.size) return;
  std::string tail(std::size_t(after.size - now.size), '\0');
  tail.resize(old.read_at(now.size, tail.data(), tail.size()));
  // Into the file that was put in place: a files.bbs that is a link stays one.
  if (!tail.empty() && !host::append_synced(prepared.target(), tail))
    fail(format("\ncannot write %s: %s\n", list.path.c_str(), failure_reason(list.path, errno).c_str()));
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
  as_read.existed = now.stamp.exists;
  as_read.stamp = now.stamp;
  as_read.before = sum;
  as_read.after = prepare_text(out, plan, i, as_read, now.lines, nullptr).sum.value();
  put_in_place(plan, i, as_read, out);
}

}  // namespace

void write_journal(const Plan& plan, const JournalFile& journal) { write_journal_file(plan, journal); }

ListEdit::Entry carried_entry(const PlanStep& step) {
  ListEdit::Entry entry;
  for (std::size_t at = 0; at < step.carried.size();) {
    std::size_t lf = step.carried.find('\n', at);
    std::size_t end = lf == std::string::npos ? step.carried.size() : lf + 1;
    entry.push_back(step.carried.substr(at, end - at));
    at = end;
  }
  return entry;
}

StepsByList::StepsByList(const Plan& plan) : own(plan.lists.size()), arriving(plan.lists.size()) {
  for (std::size_t s = 0; s < plan.steps.size(); ++s) {
    const PlanStep& step = plan.steps[s];
    own.at(step.list).push_back(s);
    if (step.kind == PlanStep::Kind::Move && !step.failed) arriving.at(step.target_list).push_back(s);
  }
}

namespace {

// Calls `f` with each step of `ordinals`, or with every step of the plan.
template <class F>
void each_step(const Plan& plan, const std::vector<std::size_t>* ordinals, F f) {
  if (ordinals)
    for (std::size_t s : *ordinals) f(plan.steps[s]);
  else
    for (const PlanStep& step : plan.steps) f(step);
}

using ChangeNote = std::function<void(const PlanStep&, std::string)>;

// apply_steps(), each change line given to `note` with its step.
void apply_steps_noting(const Plan& plan, std::size_t i, ListEdit& here, std::vector<const PlanStep*>* gone,
                        const StepsByList* by, const ChangeNote& note) {
  try {
    each_step(plan, by ? &by->own[i] : nullptr, [&](const PlanStep& step) {
      if (step.failed || step.list != i) return;
      switch (step.kind) {
        case Kind::Describe: {
          auto old = here.change_line(step.name, step.description, step.same_spelling, step.further);
          if (!old) {
            if (gone) gone->push_back(&step);
            break;
          }
          std::string was(description_part(old->front(), step.name));
          std::string now = described(old->front(), step.name, step.description);
          // Further lines that go or come are a change too, though the first line stays.
          if (was != now || !same_further_lines(*old, step.further))
            note(step, format("Area %d %s: %s%s -> %s%s%s", step.area, step.name.c_str(),
                              shown_board_text(was).c_str(), more_lines(old->size() - 1).c_str(),
                              shown_board_text(now).c_str(), more_lines(step.further.size()).c_str(),
                              step.unmapped.c_str()));
          break;
        }
        case Kind::Add:
          // Another step of the unit (or another writer) may have given it a line already.
          if (here.change_line(step.name, step.description, step.same_spelling, step.further)) break;
          here.add_entry(step.name, step.description, step.further);
          note(step, format("Area %d %s: no line -> %s%s%s", step.area, step.name.c_str(),
                            shown_board_text(step.description).c_str(), more_lines(step.further.size()).c_str(),
                            step.unmapped.c_str()));
          break;
        case Kind::Kill:
        case Kind::Move:
          if (!here.delete_orphan(step.name, step.same_spelling) && gone) gone->push_back(&step);
          break;
      }
    });
    // The entries of moved files come in behind the list's own changes, the
    // file moved last first.
    each_step(plan, by ? &by->arriving[i] : nullptr, [&](const PlanStep& step) {
      if (step.kind == Kind::Move && !step.failed && step.target_list == i)
        here.put_arrival(step.name, carried_entry(step));
    });
  } catch (const std::bad_alloc&) {
    fail(kOutOfMemory);
  }
}

}  // namespace

std::string apply_steps(const Plan& plan, std::size_t i, ListEdit& here, std::vector<const PlanStep*>* gone,
                        std::vector<std::string>* change_lines, const StepsByList* by) {
  std::string changes;
  apply_steps_noting(plan, i, here, gone, by, [&](const PlanStep& step, std::string line) {
    // Held once: a reply of many answers has as many lines.
    if (change_lines) (*change_lines)[std::size_t(&step - plan.steps.data())] = std::move(line);
    else changes += "\n" + line;
  });
  return changes;
}

namespace {

template <class Work>
Plan plan_from(Work&& work, const AreaTable& areas, const ContinuationRule& continuation) {
  Plan plan = Planner(areas, continuation).take(std::forward<Work>(work));
  plan.continuation = continuation;
  return plan;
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
  list.after = now.sum.value();
  // A files.bbs that holds its new text already is left alone.
  list.write = !same || (list.existed ? list.after != list.before : !now.empty);
}

// An older journal's lines (or a test's) stand for a files.bbs that was not
// read from the disk when planned; surveyed by the rule of this run.
void survey_held_lines(Plan& plan) {
  for (PlannedList& list : plan.lists)
    if (!list.surveyed) {
      HeldLines in(list.lines);
      list.survey = ListEdit(plan.continuation, plan.checksum);
      list.survey.survey(in, WantedNames::every());
    }
}

// settle(), for a plan carried out at once: what each new text is comes out
// as it is written.
void settle_steps(Plan& plan, bool work_out_texts) {
  try {
    survey_held_lines(plan);
    // What each moved entry carries: its entry as the steps before it in its
    // own files.bbs leave it; a move without a text keeps the entry whole,
    // with one the new text replaces it, and the download counter goes along.
    const StepsByList by(plan);
    for (std::size_t i = 0; i < plan.lists.size(); ++i) {
      ListEdit here = plan.lists[i].survey;
      for (std::size_t s : by.own[i]) {
        PlanStep& step = plan.steps[s];
        switch (step.kind) {
          case Kind::Describe:
            step.had_line =
                here.change_line(step.name, step.description, step.same_spelling, step.further).has_value();
            break;
          case Kind::Add:
            if (!here.change_line(step.name, step.description, step.same_spelling, step.further))
              here.add_entry(step.name, step.description, step.further);
            break;
          case Kind::Kill:
            step.had_line = here.delete_orphan(step.name, step.same_spelling).has_value();
            break;
          case Kind::Move: {
            auto old = here.delete_orphan(step.name, step.same_spelling);
            step.had_line = old.has_value();
            ListEdit::Entry entry;
            if (old && step.description.empty()) entry = std::move(*old);
            else entry = {files_bbs_line(step.name, old ? described(old->front(), step.name, step.description)
                                                        : step.description)};
            step.carried.clear();
            for (const std::string& line : entry) step.carried += line;
            // An entry taken from the end of its old list may lack its line feed.
            if (!step.carried.ends_with('\n')) step.carried += '\n';
            break;
          }
        }
      }
    }
    // One step's change line per step, each written by its own list's turn.
    std::vector<std::string> change_lines(plan.steps.size());
    for (std::size_t i = 0; i < plan.lists.size(); ++i) {
      PlannedList& list = plan.lists[i];
      list.before = list.survey.checksum();
      if (!work_out_texts && list.surveyed) {
        // Carried out at once: its change lines come out as it is first prepared.
        list.changes_pending = true;
        continue;
      }
      ListEdit text = list.survey;
      apply_steps(plan, i, text, nullptr, &change_lines, &by);
      for (std::size_t s : by.own[i]) plan.steps[s].change_line = std::move(change_lines[s]);
      if (work_out_texts || !list.surveyed) work_out_new_text(list, text);
    }
  } catch (const std::bad_alloc&) {
    fail(kOutOfMemory);
  }
}

}  // namespace

Plan plan_work(const EntryList& work, const AreaTable& areas, const ContinuationRule& continuation) {
  Plan plan = plan_from(work, areas, continuation);
  settle(plan);
  return plan;
}

void settle(Plan& plan) { settle_steps(plan, true); }

std::size_t carry_out(Plan& plan, const JournalFile& journal, bool dry_run, bool finishing) {
  if (finishing) {
    do_file_steps(plan, dry_run, true);
    std::size_t written = 0;
    const StepsByList by(plan);
    for (bool arrivals : {false, true})
      for (std::size_t i = 0; i < plan.lists.size(); ++i)
        if (plan.lists[i].write && by.arriving[i].empty() != arrivals) finish_list(plan, i, dry_run), ++written;
    if (!plan.reply.empty()) mark_reply_received(plan.what, plan.reply, plan.kill_reply, dry_run);
    if (!plan.receipt.empty()) send_receipt(plan, journal, [&] { write_journal_file(plan, journal); }, dry_run, true);
    if (!dry_run && !host::remove_durably(journal.host))
      fail(format("\nCannot remove the journal %s", journal.shown.c_str()));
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
      list.before = list.survey.checksum();
      prepared[i].abandon();
      if (text.unchanged()) {
        list.after = list.before;
        list.write = false;
      } else if (dry_run) {
        work_out_new_text(list, text);
        // A dry run ends where the real one would: at a files.bbs that cannot be replaced.
        if (list.write)
          if (int error = host::replace_error(list.host_path, false))
            fail(format("\ncannot write %s: %s\n", list.path.c_str(), failure_reason(list.path, error).c_str()));
      } else {
        NewText now = prepare_text(prepared[i], plan, i, list, text, &changes[i]);
        list.after = now.sum.value();
        list.write = list.existed ? list.after != list.before : !now.empty;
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
  if (!plan.reply.empty()) mark_reply_received(plan.what, plan.reply, plan.kill_reply, dry_run);
  if (!plan.receipt.empty()) send_receipt(plan, journal, [&] { write_journal_file(plan, journal); }, dry_run, false);
  if (!dry_run && !host::remove_durably(journal.host))
    fail(format("\nCannot remove the journal %s", journal.shown.c_str()));
  return written;
}

// ---------------------------------------------------------------- a work list as one unit

namespace {

std::size_t carry_out_work(Plan plan, const ApplyContext& how) {
  // The new texts come out as they are written.
  settle_steps(plan, false);
  plan.what = how.what;
  plan.reply = how.reply;
  plan.kill_reply = how.kill_reply;
  // The reply's text was read before its plan: its notes come first.
  plan.notes.refused.insert(plan.notes.refused.begin(), how.notes.refused.begin(), how.notes.refused.end());
  plan.notes.unanswered.insert(plan.notes.unanswered.begin(), how.notes.unanswered.begin(), how.notes.unanswered.end());
  // Its answers for that area would be lost: a later run, with the
  // configuration mended, applies it again and finds the rest done.
  const bool keep_reply = (plan.area_without_directory || plan.area_passed_over) && !plan.reply.empty();
  if (plan.area_passed_over && how.passed_over) *how.passed_over = true;
  if (keep_reply) {
    plan.reply.clear();
    plan.kill_reply = false;
  } else {
    // A reply left unread gets its receipt from the run that finishes it.
    plan.receipt = how.receipt;
  }
  plan.continuation = how.continuation;
  std::size_t written = carry_out(plan, how.journal, how.dry_run, false);
  if (keep_reply && plan.area_without_directory)
    sayf("\nMessage %s has answers for an area without a directory - left unread", plan.what.c_str());
  if (keep_reply && plan.area_passed_over)
    sayf("\nMessage %s has answers for an area passed over - left unread", plan.what.c_str());
  return written;
}

}  // namespace

std::size_t process_files_bbs(const EntryList& work, const AreaTable& areas, const ApplyContext& how) {
  return carry_out_work(plan_from(work, areas, how.continuation), how);
}

std::size_t process_files_bbs(EntryList&& work, const AreaTable& areas, const ApplyContext& how) {
  return carry_out_work(plan_from(std::move(work), areas, how.continuation), how);
}

// ---------------------------------------------------------------- the journal

namespace {

// Kind 3: steps with what they write, checksums of each files.bbs, the
// journal's own checksum. Those of earlier kinds (whole files.bbs, no
// checksum) are not read: --drop-journal moves one aside.
constexpr std::string_view kJournalHead = "TARNELER JOURNAL 4\n";
// Kind 3 is kind 4 with the files.bbs checksums made a byte at a time: one
// left by an older tarneler is finished with its own kind.
constexpr std::string_view kJournalHeadByBytes = "TARNELER JOURNAL 3\n";

std::string_view journal_head(ChecksumKind kind) {
  return kind == ChecksumKind::Bytes ? kJournalHeadByBytes : kJournalHead;
}
constexpr std::string_view kJournalEnd = "end ";

void put_field(std::string& out, std::string_view text) {
  out += std::to_string(text.size());
  out += ':';
  out += text;
  out += ' ';
}
void put_hex(std::string& out, std::uint64_t n) {
  char buf[17];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, n, 16);
  out.append(buf, end);
  out += ' ';
}
void put_number(std::string& out, long long n) {
  out += std::to_string(n);
  out += ' ';
}

// Reads back what put_field and put_number wrote.
class JournalReader {
 public:
  explicit JournalReader(std::string_view text) : text_(text) {}
  bool next_is(std::string_view word) const { return ok_ && text_.substr(at_).starts_with(word); }
  bool literal(std::string_view word) {
    if (!text_.substr(at_).starts_with(word)) return ok_ = false;
    at_ += word.size();
    return true;
  }
  // Numbers as put_number and put_field write them: no sign but a minus, no
  // leading zero, so that a journal has one spelling.
  bool canonical_digits(std::size_t from) const {
    std::size_t i = from;
    if (i < text_.size() && text_[i] == '-') ++i;
    if (i >= text_.size() || text_[i] < '0' || text_[i] > '9') return false;
    if (text_[i] == '0' && i + 1 < text_.size() && text_[i + 1] >= '0' && text_[i + 1] <= '9') return false;
    return !(text_[i] == '0' && i != from);  // no "-0"
  }
  long long number() {
    if (!canonical_digits(at_)) {
      ok_ = false;
      return 0;
    }
    long long n = 0;
    auto [end, ec] = std::from_chars(text_.data() + at_, text_.data() + text_.size(), n);
    if (ec != std::errc() || end == text_.data() + text_.size() || *end != ' ') {
      ok_ = false;
      return 0;
    }
    at_ = std::size_t(end - text_.data()) + 1;
    return n;
  }
  std::uint64_t hex() {
    // As put_hex writes them, in small letters: the journal has one spelling of each value.
    for (std::size_t i = at_; i < text_.size() && text_[i] != ' '; ++i)
      if (!((text_[i] >= '0' && text_[i] <= '9') || (text_[i] >= 'a' && text_[i] <= 'f')) ||
          (i == at_ && text_[i] == '0' && i + 1 < text_.size() && text_[i + 1] != ' ')) {
        ok_ = false;
        return 0;
      }
    std::uint64_t n = 0;
    auto [end, ec] = std::from_chars(text_.data() + at_, text_.data() + text_.size(), n, 16);
    if (ec != std::errc() || end == text_.data() + text_.size() || *end != ' ') {
      ok_ = false;
      return 0;
    }
    at_ = std::size_t(end - text_.data()) + 1;
    return n;
  }
  std::string field() {
    std::size_t colon = text_.find(':', at_);
    if (colon == std::string_view::npos || text_[at_] == '-' || !canonical_digits(at_)) return fail_empty();
    std::size_t n = 0;
    auto [end, ec] = std::from_chars(text_.data() + at_, text_.data() + colon, n);
    if (ec != std::errc() || end != text_.data() + colon || n > text_.size() - colon - 1) return fail_empty();
    std::string out(text_.substr(colon + 1, n));
    at_ = colon + 1 + n;
    if (at_ >= text_.size() || text_[at_] != ' ') return fail_empty();
    ++at_;
    return out;
  }
  bool flag() {
    long long n = number();
    if (n != 0 && n != 1) ok_ = false;
    return n == 1;
  }
  std::int16_t area() {
    long long n = number();
    if (n < INT16_MIN || n > INT16_MAX) ok_ = false;
    return std::int16_t(n);
  }
  char letter() {
    if (at_ + 1 >= text_.size() || text_[at_ + 1] != ' ') {
      ok_ = false;
      return 0;
    }
    char c = text_[at_];
    at_ += 2;
    return c;
  }
  bool ok() const { return ok_; }
  bool at_end() const { return at_ == text_.size(); }

 private:
  std::string fail_empty() {
    ok_ = false;
    return {};
  }
  std::string_view text_;
  std::size_t at_ = 0;
  bool ok_ = true;
};

}  // namespace

void put_journal_text(const Plan& plan, const std::function<void(std::string_view)>& sink) {
  // A line at a time, so that a reply of many answers is never held twice.
  LinesChecksum sum(ChecksumKind::Bytes);
  std::string out(journal_head(plan.checksum));
  auto line_done = [&] {
    out += '\n';
    sum.add(out);
    sink(out);
    out.clear();
  };
  out += "unit ";
  put_field(out, plan.what);
  put_field(out, plan.reply);
  put_number(out, plan.kill_reply);
  put_number(out, (long long)plan.lists.size());
  put_number(out, (long long)plan.steps.size());
  line_done();
  for (const PlannedList& list : plan.lists) {
    out += "list ";
    put_field(out, list.path);
    put_field(out, list.host_path);
    put_number(out, list.existed);
    put_number(out, list.write);
    put_hex(out, list.before);
    put_hex(out, list.after);
    line_done();
  }
  for (const PlanStep& s : plan.steps) {
    out += "step ";
    out += char(s.kind);
    out += ' ';
    for (long long n : {(long long)s.failed, (long long)s.same_spelling, (long long)s.had_line, (long long)s.area,
                        (long long)s.move_to, (long long)s.list, (long long)s.target_list})
      put_number(out, n);
    for (const std::string* f :
         {&s.name, &s.description, &s.source, &s.target, &s.shown_source, &s.shown_target, &s.carried})
      put_field(out, *f);
    put_number(out, (long long)s.further.size());
    for (const std::string& line : s.further) put_field(out, line);
    put_field(out, s.change_line);
    line_done();
  }
  // What the reply's receipt tells besides the steps, and to whom it goes.
  for (const std::string& line : plan.notes.refused) {
    out += "refused ";
    put_field(out, line);
    line_done();
  }
  for (const std::string& line : plan.notes.unanswered) {
    out += "unanswered ";
    put_field(out, line);
    line_done();
  }
  if (!plan.receipt.empty()) {
    out += "receipt ";
    put_field(out, plan.receipt);
    line_done();
  }
  out += kJournalEnd;
  put_hex(out, sum.value());
  out += '\n';
  sink(out);
}

std::string journal_text(const Plan& plan) {
  std::string text;
  put_journal_text(plan, [&](std::string_view piece) { text += piece; });
  return text;
}

namespace {

bool has_step_up(const std::string& path) {
  if (path.empty()) return true;
  for (std::size_t at = 0; at <= path.size();) {
    std::size_t end = path.find('/', at);
    if (end == std::string::npos) end = path.size();
    std::string_view part(path.data() + at, end - at);
    if (part == "." || part == "..") return true;
    at = end + 1;
  }
  return false;
}

std::string name_part(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A file of the step in the directory of the files.bbs it belongs to, under its name.
bool beside(const std::string& file, const PlannedList& list, const std::string& name) {
  return !has_step_up(file) && host::directory_part(file) == host::directory_part(list.host_path) &&
         equal_ignoring_case(name_part(file), name);
}

bool is_message_name(const std::string& name) {
  std::size_t dot = name.find('.');
  if (dot == 0 || dot == std::string::npos || !equal_ignoring_case(name.substr(dot), ".msg")) return false;
  for (std::size_t i = 0; i < dot; ++i)
    if (name[i] < '0' || name[i] > '9') return false;
  return true;
}

// Every path names what a unit of work writes, by name and place: a journal
// changed by hand or by a fault must not turn the replay on another file.
bool paths_are_sound(const Plan& plan, const std::string& journal_host) {
  for (const PlannedList& list : plan.lists) {
    if (has_step_up(list.host_path) || !is_files_bbs_name(name_part(list.host_path))) return false;
    std::size_t sep = list.path.find_last_of("\\/");  // a DOS path, or a host area's path
    if (sep == std::string::npos || !is_files_bbs_name(list.path.substr(sep + 1))) return false;
  }
  for (const PlanStep& s : plan.steps) {
    if (!is_plain_name(s.name)) return false;
    if (s.kind == Kind::Describe || s.kind == Kind::Add) continue;
    if (is_files_bbs_name(s.name)) return false;
    if (!beside(s.source, plan.lists[s.list], s.name)) return false;
    if (s.kind == Kind::Move && !beside(s.target, plan.lists[s.target_list], s.name)) return false;
    if (s.kind == Kind::Move && !line_matches(s.carried, s.name)) return false;
  }
  if (!plan.reply.empty()) {
    // A message in a directory beside the journal (the netmail directory),
    // or beside it in the same one.
    const std::string home = host::directory_part(journal_host);
    const std::string dir = host::directory_part(plan.reply);
    if (has_step_up(plan.reply) || !is_message_name(name_part(plan.reply))) return false;
    if (dir != home && host::directory_part(dir) != home) return false;
  }
  return true;
}

}  // namespace

namespace {

// The journal's head and its unit line, in every kind of journal: what the
// unit is for and how many lists and steps follow (no more than its bytes).
bool read_unit_head(JournalReader& in, std::string_view head, std::size_t size, Plan& plan, long long& lists,
                    long long& steps) {
  if (!in.literal(head) || !in.literal("unit ")) return false;
  plan.what = in.field();
  plan.reply = in.field();
  plan.kill_reply = in.flag();
  lists = in.number();
  steps = in.number();
  return in.ok() && lists >= 0 && steps >= 0 && lists <= (long long)size && steps <= (long long)size &&
         in.literal("\n");
}

// The head of a step line, in every kind of journal: its kind, flags, areas
// and the lists it belongs to. False when it is not a step of these lists.
bool read_step_head(JournalReader& in, long long lists, bool with_had_line, PlanStep& s) {
  in.literal("step ");
  char kind = in.letter();
  if (kind != char(Kind::Describe) && kind != char(Kind::Add) && kind != char(Kind::Move) && kind != char(Kind::Kill))
    return false;
  s.kind = Kind(kind);
  s.failed = in.flag();
  s.same_spelling = in.flag();
  if (with_had_line) s.had_line = in.flag();
  s.area = in.area();
  s.move_to = in.area();
  long long list = in.number(), target_list = in.number();
  if (list < 0 || list >= lists || target_list < 0 || target_list >= lists) return false;
  s.list = std::size_t(list);
  s.target_list = std::size_t(target_list);
  return true;
}

// A journal of an older tarneler, interrupted while it worked: its files.bbs
// whole as they were when planned, its steps without what they carry (kind 1),
// or with a new description's continuation lines (kind 2); no checksum. Its
// checksums and what its moves carry follow from those lines (settle()).
constexpr std::string_view kOldJournalHead = "TARNELER JOURNAL 1\n";
constexpr std::string_view kOldJournalHeadWithFurther = "TARNELER JOURNAL 2\n";

std::optional<Plan> parse_old_journal(std::string_view text) {
  const bool with_further = text.starts_with(kOldJournalHeadWithFurther);
  constexpr std::string_view kOldEnd = "end\n";
  JournalReader in(text);
  Plan plan;
  plan.from_old_journal = true;
  long long lists = 0, steps = 0;
  if (!read_unit_head(in, with_further ? kOldJournalHeadWithFurther : kOldJournalHead, text.size(), plan, lists,
                      steps))
    return std::nullopt;
  for (long long i = 0; i < lists && in.ok(); ++i) {
    PlannedList list;
    in.literal("list ");
    list.path = in.field();
    list.host_path = in.field();
    list.existed = in.flag();
    long long lines = in.number();
    if (!in.ok() || lines < 0 || lines > (long long)text.size() || !in.literal("\n")) return std::nullopt;
    for (long long l = 0; l < lines && in.ok(); ++l) list.lines.push_back(in.field());
    in.literal("\n");
    plan.lists.push_back(std::move(list));
  }
  for (long long i = 0; i < steps && in.ok(); ++i) {
    PlanStep s;
    if (!read_step_head(in, lists, false, s)) return std::nullopt;
    for (std::string* f : {&s.name, &s.description, &s.source, &s.target, &s.shown_source, &s.shown_target})
      *f = in.field();
    if (with_further) {
      long long further = in.number();
      if (!in.ok() || further < 0 || further > (long long)text.size()) return std::nullopt;
      for (long long l = 0; l < further && in.ok(); ++l) s.further.push_back(in.field());
    }
    in.literal("\n");
    plan.steps.push_back(std::move(s));
  }
  if (!in.literal(kOldEnd) || !in.ok() || !in.at_end()) return std::nullopt;
  return plan;
}

}  // namespace

std::optional<Plan> parse_journal(std::string_view text, const std::string& journal_host) {
  if (text.starts_with(kOldJournalHead) || text.starts_with(kOldJournalHeadWithFurther)) {
    std::optional<Plan> old = parse_old_journal(text);
    if (!old) return std::nullopt;
    // What a move carries is worked out, so that the path checks see it too.
    settle(*old);
    if (!paths_are_sound(*old, journal_host)) return std::nullopt;
    return old;
  }
  // The checksum first: nothing of a journal that changed is trusted.
  std::size_t end = text.rfind(kJournalEnd);
  if (end == std::string_view::npos) return std::nullopt;
  {
    JournalReader tail(text.substr(end + kJournalEnd.size()));
    std::uint64_t want = tail.hex();
    LinesChecksum sum(ChecksumKind::Bytes);
    sum.add(text.substr(0, end));
    if (!tail.ok() || !tail.literal("\n") || !tail.at_end() || sum.value() != want) return std::nullopt;
  }
  text = text.substr(0, end);
  JournalReader in(text);
  Plan plan;
  plan.checksum = text.starts_with(kJournalHeadByBytes) ? ChecksumKind::Bytes : ChecksumKind::Words;
  long long lists = 0, steps = 0;
  if (!read_unit_head(in, journal_head(plan.checksum), text.size(), plan, lists, steps)) return std::nullopt;
  for (long long i = 0; i < lists && in.ok(); ++i) {
    PlannedList list;
    in.literal("list ");
    list.path = in.field();
    list.host_path = in.field();
    list.existed = in.flag();
    list.write = in.flag();
    list.before = in.hex();
    list.after = in.hex();
    in.literal("\n");
    plan.lists.push_back(std::move(list));
  }
  for (long long i = 0; i < steps && in.ok(); ++i) {
    PlanStep s;
    if (!read_step_head(in, lists, true, s)) return std::nullopt;
    for (std::string* f : {&s.name, &s.description, &s.source, &s.target, &s.shown_source, &s.shown_target, &s.carried})
      *f = in.field();
    long long further = in.number();
    if (!in.ok() || further < 0 || further > (long long)text.size()) return std::nullopt;
    for (long long l = 0; l < further && in.ok(); ++l) s.further.push_back(in.field());
    s.change_line = in.field();
    in.literal("\n");
    plan.steps.push_back(std::move(s));
  }
  while (in.ok() && in.next_is("refused ") && in.literal("refused ")) {
    plan.notes.refused.push_back(in.field());
    in.literal("\n");
  }
  while (in.ok() && in.next_is("unanswered ") && in.literal("unanswered ")) {
    plan.notes.unanswered.push_back(in.field());
    in.literal("\n");
  }
  if (in.ok() && in.next_is("receipt ") && in.literal("receipt ")) {
    plan.receipt = in.field();
    in.literal("\n");
  }
  if (!in.ok() || !in.at_end() || !paths_are_sound(plan, journal_host)) return std::nullopt;
  return plan;
}

std::uint64_t journal_checksum(std::string_view text) {
  LinesChecksum sum(ChecksumKind::Bytes);
  sum.add(text);
  return sum.value();
}

std::string journal_unit(std::string_view text) {
  JournalReader in(text);
  std::string_view head = kJournalHead;
  // Every kind of journal begins with its head and the same unit line.
  for (std::string_view kind : {kJournalHeadByBytes, kOldJournalHead, kOldJournalHeadWithFurther})
    if (in.next_is(kind)) head = kind;
  if (!in.literal(head) || !in.literal("unit ")) return {};
  std::string what = in.field();
  return in.ok() ? what : std::string();
}

// ---------------------------------------------------------------- where the journal is

namespace {

// The directory that holds the netmail directory, as a DOS path ending in a
// backslash; the netmail directory itself when it is a drive's root.
std::string beside_netmail(const std::string& NETMAILpath) {
  std::string dir = NETMAILpath;
  while (!dir.empty() && (dir.back() == '\\' || dir.back() == '/')) dir.pop_back();
  std::size_t sep = dir.find_last_of("\\/");
  if (sep == std::string::npos) return dir.size() == 2 && dir[1] == ':' ? dir + "\\" : std::string();
  return dir.substr(0, sep + 1);
}

// The whole of a file's bytes; nothing when it cannot be read.
std::optional<std::string> read_whole(const std::string& host_path) {
  host::RawFile file;
  if (!file.open(host_path, false)) return std::nullopt;
  std::string data;
  char buf[1 << 16];
  for (std::size_t n; (n = file.read_at(data.size(), buf, sizeof buf)) > 0;) data.append(buf, n);
  return data;
}

}  // namespace

// Spelled as a DOS board spells its files; the console shows them capitalised.
std::string journal_path(const std::string& NETMAILpath) { return beside_netmail(NETMAILpath) + "TARNELER.JNL"; }
std::string lock_path(const std::string& NETMAILpath) { return beside_netmail(NETMAILpath) + "TARNELER.LCK"; }

std::size_t finish_interrupted_work(const JournalFile& journal, bool dry_run, const ContinuationRule& continuation) {
  if (!host::name_exists(journal.host)) return 0;
  std::optional<std::string> text = read_whole(journal.host);
  if (!text) fail(format("\nCannot read the journal %s", journal.shown.c_str()));
  std::optional<Plan> plan = parse_journal(*text, journal.host);
  if (!plan) fail(format("\nThe journal %s is damaged - nothing of it is done", journal.shown.c_str()));
  sayf("\nFinishing the work of %s left by an interrupted run", plan->what.c_str());
  plan->continuation = continuation;
  // An older journal's entries are found by the rule of this run.
  if (plan->from_old_journal) settle(*plan);
  return carry_out(*plan, journal, dry_run, true);
}

void drop_journal(const JournalFile& journal) {
  if (!host::name_exists(journal.host)) {
    sayf("\nNo journal %s - nothing to drop", journal.shown.c_str());
    return;
  }
  std::optional<std::string> text = read_whole(journal.host);
  const std::string what = text ? journal_unit(*text) : std::string();
  time_t now = time(nullptr);
  struct tm local;
  localtime_r(&now, &local);
  char stamp[32];
  strftime(stamp, sizeof stamp, "-%Y%m%d-%H%M%S", &local);
  // TARNELER.JNL -> TARNELER-20261222-104500.JNL, beside it.
  auto aside = [&](const std::string& path) {
    std::size_t dot = path.rfind('.');
    return path.substr(0, dot) + stamp + path.substr(dot);
  };
  const std::string to_host = aside(journal.host), to_shown = aside(journal.shown);
  if (host::disk().rename_noreplace(journal.host, to_host) != 0 ||
      !host::sync_directory_of(to_host, "a journal moved aside"))
    fail(format("\nCannot move the journal %s aside", journal.shown.c_str()));
  sayf("\nThe journal %s is moved aside to %s", journal.shown.c_str(), to_shown.c_str());
  if (what.empty()) say("\nWhat it was for cannot be read from it");
  else sayf("\nIt was for %s - look over its areas and run it again", what.c_str());
}
