// SPDX-License-Identifier: GPL-2.0-or-later
#include "tarneler/apply/planner.h"

#include <cstdint>
#include <functional>
#include <new>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "common/console.h"
#include "common/file_name.h"
#include "common/text.h"
#include "host/attributes.h"
#include "host/dos_name_cache.h"
#include "host/dos_path.h"
#include "host/disk.h"
#include "host/link_way.h"
#include "tarneler/apply/file_ops.h"
#include "tarneler/apply/outcome.h"

namespace {

using Kind = PlanStep::Kind;
using Answer = host::NameCache::Answer;

class Planner {
 public:
  Planner(const AreaTable& areas, ContinuationRule continuation, OutcomeSink& outcomes, NewListEnds* ends)
      : areas_(areas), continuation_(std::move(continuation)), outcomes_(outcomes), ends_(ends ? ends : &own_ends_) {}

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
      stop_run(Stop{StopReason::OutOfMemory});
    }
    return planned();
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
      stop_run(Stop{StopReason::OutOfMemory});
    }
    return planned();
  }

 private:
  Plan planned() {
    name_new_lists();
    return std::move(plan_);
  }

  // A files.bbs made anew is spelled as the names of its directory are once
  // the unit is done (the files moved in counted): files.bbs among names
  // without an upper-case letter, else FILES.BBS.
  void name_new_lists() {
    for (PlannedList& list : plan_.lists) {
      if (list.existed) continue;
      const bool host_named = list.path == list.host_path;
      list.host_path = new_files_bbs_name(list.host_path, names_);
      if (host_named) list.path = list.host_path;
    }
  }

  // The files.bbs of an area, read when it is first needed; its path is shown in `set`, its area's.
  std::size_t list_of(const std::string& path, bool as_target, Charset set) {
    // Finding the file reads the area's directory: once per files.bbs, not once per entry.
    auto seen = by_dos_path_.find(path);
    if (seen != by_dos_path_.end()) return seen->second;
    // An existing one in whatever case; a new one spelled as the area's names are.
    std::string host_path = files_bbs_host_path(path, names_);
    // Two areas whose directories are written differently can share one files.bbs.
    if (auto known = lists_.find(host_path); known != lists_.end())
      return by_dos_path_[path] = known->second;
    // A host area's files.bbs is named as the disk spells it (also when it is
    // made anew): the path a log shows is one the sysop can open.
    const std::string& named = path.starts_with('/') ? host_path : path;
    outcomes_.note({.kind = OutcomeKind::ReadingList, .path = named, .charset = set});
    PlannedList list;
    list.path = named;
    list.host_path = host_path;
    note_state(list, host::stamp_of(host_path), true);
    FileLines in;
    if (in.open(host_path)) {
      list.survey = ListEdit(continuation_);
      list.survey.survey(in, wanted_);
      list.surveyed = true;
      // A read error taken for the end would plan from a file cut short.
      if (in.failed()) stop_run(failed_on(StopReason::ListNotRead, path, in.error()));
      ends_->read(line_ends_of(host_path));
    } else if (host::name_exists(host_path)) {
      // One that is there but cannot be read is no new one: its descriptions would be lost.
      stop_run(failed_on(StopReason::ListNotRead, path, in.error()));
    } else {
      // An area without files.bbs gets one once a line is written into it.
      if (as_target) outcomes_.note({.kind = OutcomeKind::MakingNewList, .path = named});
      note_state(list, list.stamp, false);
      list.survey = ListEdit(continuation_);
      list.surveyed = true;
    }
    // How its lines end when it has none to keep.
    list.new_lf = ends_->lf_for(areas_.from_area_lines);
    plan_.lists.push_back(std::move(list));
    return by_dos_path_[path] = lists_[host_path] = plan_.lists.size() - 1;
  }

  // The list of an area whose files.bbs was read already (and not passed
  // over): a reply names the same few areas thousands of times.
  std::optional<std::size_t> list_of_area(std::int16_t area) const {
    if (area < 0 || std::size_t(area) >= by_area_.size() || by_area_[std::size_t(area)] == kNoList) return {};
    return by_area_[std::size_t(area)];
  }
  std::size_t remember_list(std::int16_t area, std::size_t list) {
    if (std::size_t(area) >= by_area_.size()) by_area_.resize(std::size_t(area) + 1, kNoList);
    return by_area_[std::size_t(area)] = list;
  }

  // A refusal is shown, and kept for the reply's receipt.
  void refuse(std::string line) {
    say_text("\n" + line, areas_.sets.board());
    plan_.notes.refused.push_back(std::move(line));
  }

  // A directory is no file of the area: nothing is done with it, and no
  // receipt tells of it (a new line, a move or a kill; a line it has already
  // may be described).
  void pass_over_directory(const file_entry& entry) const {
    outcomes_.note({.kind = OutcomeKind::DirectoryPassedOver, .area = entry.area, .name = entry.name});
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
  //
  // So is an area whose directory is not there (a path mistyped, a disk not
  // mounted: its files are not gone), and one whose directory holds two
  // files.bbs spelled differently: which one the board reads cannot be told.
  bool passed_over(std::int16_t area, const std::string& path) {
    auto [known, fresh] = passed_over_.try_emplace(path, false);
    if (!fresh) return known->second;
    std::string dir = directory_of(path);
    if (dir.size() > 1 && (dir.back() == '/' || dir.back() == '\\')) dir.pop_back();
    if (!is_directory(directory_of(path))) {
      refuse(format("Area %d: its directory %s is not there - passed over", area, dir.c_str()));
      plan_.area_passed_over = true;
      return known->second = true;
    }
    if (const std::vector<std::string> lists = names_.spellings(path); lists.size() > 1) {
      refuse(format("Area %d: %s holds two files.bbs (%s, %s) - passed over", area, dir.c_str(), shown(lists[0]).c_str(),
                    shown(lists[1]).c_str()));
      plan_.area_passed_over = true;
      return known->second = true;
    }
    const std::string host_path = files_bbs_host_path(path, names_);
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

  // The files.bbs of the entry's area, read when it is first needed; nothing
  // when the area has no directory or is passed over.
  std::optional<std::size_t> list_for(const file_entry& entry) {
    const std::int16_t area = entry.area;
    // A file reported without any line may be the first of an area without files.bbs.
    std::optional<std::size_t> list = list_of_area(area);
    if (list) return list;
    auto path = files_bbs_path(areas_, area);
    if (!path) {
      plan_.area_without_directory = true;
      if (no_directory_.insert(area).second) refuse(format("Area %d has no directory! Skipping its entries", area));
      return {};
    }
    if (passed_over(area, *path)) return {};
    return remember_list(area, list_of(*path, entry.reported_undescribed, areas_.sets.of(area)));
  }

  // Takes the entry's description, continuation lines and note into its step.
  void decide(file_entry& entry) {
    const std::int16_t area = entry.area;
    std::optional<std::size_t> list = list_for(entry);
    if (!list) return;
    PlanStep step;
    step.list = *list;
    step.area = area;
    step.name = entry.name;
    step.description = std::move(entry.description);
    step.further = std::move(entry.further);
    step.unmapped = std::move(entry.unmapped);
    step.charset = areas_.sets.of(area);
    // What the area's file system cannot hold names no file of it, or one outside it.
    if (std::optional<std::string> why = name_refusal(entry.name, areas_.long_names(area))) {
      refuse(format("File '%s' %s! Skipping!", shown(entry.name).c_str(), why->c_str()));
      // A name only a DOS area's rule refuses may be let in by a mend of the
      // area's configuration (a host path): its answer waits. One no area holds never can.
      if (!areas_.long_names(area) && !name_refusal(entry.name, true)) plan_.name_refused = true;
      return;
    }
    // A line of a long-name area names its file as spelled, a line in another case only when none is.
    if (areas_.long_names(area) && plan_.lists[step.list].survey.find(entry.name, true)) step.same_spelling = true;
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
    step.same_spelling = step.same_spelling || here.several;
    step.source = here.host_path;
    step.shown_source = source;
    // The file's line as the unit found it.
    const std::string* line = plan_.lists[step.list].survey.find(entry.name, step.same_spelling);
    const bool planned = entry.kill           ? plan_kill(entry, step, here, line)
                         : entry.move_to      ? plan_move(entry, step, source, here)
                                              : plan_description(entry, step, here, line);
    if (planned) plan_.steps.push_back(std::move(step));
  }

  // A kill: false when it is refused or passed over.
  bool plan_kill(const file_entry& entry, PlanStep& step, const Answer& here, const std::string* line) {
    const std::int16_t area = entry.area;
    if (here.kind == Answer::Kind::Missing && !line) {
      refuse(format("File '%s' is not in area %d - nothing to kill", entry.name.c_str(), area));
      return false;
    }
    if (touched_before(here.host_path, entry, area)) return false;
    host::Attributes a = host::attributes(here.host_path);
    if (a.exists && a.directory) return pass_over_directory(entry), false;
    if (a.exists && a.read_only) {
      refuse(format("File '%s' could not be killed in area %d - its line stays", entry.name.c_str(), area));
      return false;
    }
    step.kind = Kind::Kill;
    names_.removed(here.host_path);
    touched_.insert(here.host_path);
    return true;
  }

  // A new description, for the file's line or as a new one: false when it is
  // refused or passed over.
  bool plan_description(const file_entry& entry, PlanStep& step, const Answer& here, const std::string* line) {
    const std::int16_t area = entry.area;
    if (!line && moved_in_.count(here.host_path)) {
      // Its line comes with it, behind the area's own changes.
      refuse(format("File '%s' is moved into area %d by this reply", entry.name.c_str(), area));
      return false;
    }
    if (entry.reported) {
      // A report is older than the files.bbs whenever anything was applied
      // since it was made: what was typed since stays.
      if (!line && entry.reported_undescribed && here.kind != Answer::Kind::Missing &&
          !touched_.count(here.host_path)) {
        if (host::attributes(here.host_path).directory) return pass_over_directory(entry), false;
        step.kind = Kind::Add;  // reported as a file of the area that has no line
        return true;
      }
      if (!line || !still_as_reported(*line, entry.name, *entry.reported)) {
        refuse(format("Area %d %s: described since the report - left as it is", area, entry.name.c_str()));
        return false;
      }
      step.kind = Kind::Describe;
      return true;
    }
    if (line) {
      step.kind = Kind::Describe;
      return true;
    }
    if (here.kind != Answer::Kind::Missing && !touched_.count(here.host_path)) {
      if (host::attributes(here.host_path).directory) return pass_over_directory(entry), false;
      step.kind = Kind::Add;  // a file of the area without its line gets one
      return true;
    }
    refuse(format("File '%s' is not in area %d - no line written", entry.name.c_str(), area));
    return false;
  }

  bool plan_move(const file_entry& entry, PlanStep& step, const std::string& source, const Answer& here) {
    const std::int16_t area = entry.area, to = entry.move_to;
    auto target = area_file_path(areas_, to, entry.name);
    if (std::optional<std::string> why = name_refusal(entry.name, areas_.long_names(to)); target && why) {
      // The board software of a DOS area could never serve it.
      refuse(format("File '%s' %s - not moved to area %d", shown(entry.name).c_str(), why->c_str(), to));
      return false;
    }
    if (!target || !is_directory(directory_of(*target))) {
      refuse(format("Area %d has no directory - File '%s' not moved!", to, entry.name.c_str()));
      // An answer for that area as well: the reply stays to be applied once the area has its directory.
      plan_.area_without_directory = true;
      return false;
    }
    const std::optional<std::size_t> target_list = list_of_area(to);
    if (!target_list && passed_over(to, *files_bbs_path(areas_, to))) return false;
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
    step.target_charset = areas_.sets.of(to);
    step.target = to_host;
    step.shown_target = *target;
    names_.removed(here.host_path);
    // Before the target's files.bbs is first read: one made anew there is
    // spelled as the names it will hold.
    names_.added(to_host);
    step.target_list =
        target_list ? *target_list : remember_list(to, list_of(*files_bbs_path(areas_, to), true, areas_.sets.of(to)));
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
  OutcomeSink& outcomes_;
  NewListEnds own_ends_;  // when the run keeps none over its units
  NewListEnds* ends_;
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

// Calls `f` with each step of `ordinals`, or with every step of the plan.
template <class F>
void each_step(const Plan& plan, const std::vector<std::size_t>* ordinals, F f) {
  if (ordinals)
    for (std::size_t s : *ordinals) f(plan.steps[s]);
  else
    for (const PlanStep& step : plan.steps) f(step);
}

// settle(), for a plan carried out at once: what each new text is comes out
// as it is written.
void settle_steps(Plan& plan, bool work_out_texts) {
  try {
    note_list_charsets(plan);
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
            if (old && step.description.empty()) entry = in_set(std::move(*old), step.charset, step.target_charset);
            else entry = {files_bbs_line(step.name, old ? described(old->front(), step.name, step.description)
                                                        : std::string(step.description))};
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
      note_old_text(list, list.survey);
      if (!work_out_texts && list.surveyed) {
        // Carried out at once: its change lines come out as it is first prepared.
        list.changes_pending = true;
        continue;
      }
      ListEdit text = list.survey;
      apply_steps_noting(plan, i, text, nullptr, &by, [&](const PlanStep& step, std::string line) {
        change_lines[std::size_t(&step - plan.steps.data())] = std::move(line);
      });
      for (std::size_t s : by.own[i]) plan.steps[s].change_line = std::move(change_lines[s]);
      if (work_out_texts || !list.surveyed) work_out_new_text(list, text);
    }
  } catch (const std::bad_alloc&) {
    stop_run(Stop{StopReason::OutOfMemory});
  }
}

template <class Work>
Plan plan_from(Work&& work, const AreaTable& areas, const ContinuationRule& continuation, OutcomeSink& outcomes,
               NewListEnds* ends) {
  Plan plan = Planner(areas, continuation, outcomes, ends).take(std::forward<Work>(work));
  plan.continuation = continuation;
  return plan;
}

}  // namespace

StepsByList::StepsByList(const Plan& plan) : own(plan.lists.size()), arriving(plan.lists.size()) {
  for (std::size_t s = 0; s < plan.steps.size(); ++s) {
    const PlanStep& step = plan.steps[s];
    own.at(step.list).push_back(s);
    if (step.kind == PlanStep::Kind::Move && !step.failed) arriving.at(step.target_list).push_back(s);
  }
}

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
                              shown(was).c_str(), more_lines(old->size() - 1).c_str(),
                              shown(now).c_str(), more_lines(step.further.size()).c_str(),
                              step.unmapped.c_str()));
          break;
        }
        case Kind::Add:
          // Another step of the unit (or another writer) may have given it a line already.
          if (here.change_line(step.name, step.description, step.same_spelling, step.further)) break;
          here.add_entry(step.name, step.description, step.further);
          note(step, format("Area %d %s: no line -> %s%s%s", step.area, step.name.c_str(),
                            shown(step.description).c_str(), more_lines(step.further.size()).c_str(),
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
    stop_run(Stop{StopReason::OutOfMemory});
  }
}

std::string apply_steps(const Plan& plan, std::size_t i, ListEdit& here, std::vector<const PlanStep*>* gone) {
  std::string changes;
  apply_steps_noting(plan, i, here, gone, nullptr,
                     [&](const PlanStep&, std::string line) { changes += "\n" + line; });
  return changes;
}

Plan plan_entries(const EntryList& work, const AreaTable& areas, const ContinuationRule& continuation,
                  OutcomeSink& outcomes, NewListEnds* ends) {
  return plan_from(work, areas, continuation, outcomes, ends);
}

Plan plan_entries(EntryList&& work, const AreaTable& areas, const ContinuationRule& continuation,
                  OutcomeSink& outcomes, NewListEnds* ends) {
  return plan_from(std::move(work), areas, continuation, outcomes, ends);
}

Plan plan_work(const EntryList& work, const AreaTable& areas, const ContinuationRule& continuation,
               OutcomeSink& outcomes) {
  Plan plan = plan_from(work, areas, continuation, outcomes, nullptr);
  settle(plan);
  return plan;
}

void settle(Plan& plan) { settle_steps(plan, true); }

void settle_for_carrying_out(Plan& plan) { settle_steps(plan, false); }
