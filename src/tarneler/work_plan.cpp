#include "tarneler/work_plan.h"

#include <charconv>
#include <new>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "common/charset.h"
#include "common/console.h"
#include "common/failure_reason.h"
#include "common/fatal.h"
#include "common/text.h"
#include "host/dos_file.h"
#include "host/dos_name_cache.h"
#include "host/dos_path.h"
#include "host/durable_remove.h"
#include "tarneler/file_ops.h"
#include "tarneler/message_mode.h"
#include "tarneler/receipt.h"

namespace {

using Kind = PlanStep::Kind;
using Answer = host::NameCache::Answer;

class Planner {
 public:
  explicit Planner(const AreaTable& areas) : areas_(areas) {}

  Plan take(const EntryList& work) {
    try {
      for (const file_entry& entry : work) decide(entry);
    } catch (const std::bad_alloc&) {
      fail("\ncannot allocate memory");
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
    PlannedList list{named, host_path, true, {}};
    LineList lines;
    LineList::ReadFailure why;
    if (lines.read_host_file(host_path, &why)) {
      for (const bbs_line& line : lines.lines()) list.lines.push_back(line.text);
      texts_.push_back(std::move(lines));
    } else if (host::name_exists(host_path)) {
      // One that is there but cannot be read is no new one: its descriptions would be lost.
      fail(format("\ncannot read %s: %s\n", path.c_str(), failure_reason(path, why.error).c_str()));
    } else if (!as_target) {
      fail(format("\ncannot open %s: %s\n", path.c_str(), failure_reason(path, why.error).c_str()));
    } else {
      sayf("\nCannot open %s", named.c_str());
      say("\nMaking a new one");
      list.existed = false;
      texts_.emplace_back();
    }
    plan_.lists.push_back(std::move(list));
    return by_dos_path_[path] = lists_[host_path] = plan_.lists.size() - 1;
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

  // Two file operations of one unit on one place could not be told apart when
  // the unit is done a second time.
  bool touched_before(const std::string& host_path, const file_entry& entry, std::int16_t area) {
    if (!touched_.count(host_path)) return false;
    refuse(format("File '%s' in area %d has an earlier move or kill in this reply - skipping", entry.name.c_str(), area));
    return true;
  }

  void decide(const file_entry& entry) {
    const std::int16_t area = entry.area;
    auto path = files_bbs_path(areas_, area);
    if (!path) {
      plan_.area_without_directory = true;
      if (no_directory_.insert(area).second) refuse(format("Area %d has no directory! Skipping its entries", area));
      return;
    }
    PlanStep step;
    // A file reported without any line may be the first of an area without files.bbs.
    step.list = list_of(*path, entry.reported_undescribed);
    step.area = area;
    step.name = entry.name;
    step.description = entry.description;
    step.further = entry.further;
    step.unmapped = entry.unmapped;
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
    const bbs_line* line = texts_[step.list].find(entry.name, step.same_spelling);
    if (entry.kill) {
      if (here.kind == Answer::Kind::Missing && !line) {
        refuse(format("File '%s' is not in area %d - nothing to kill", entry.name.c_str(), area));
        return;
      }
      if (touched_before(here.host_path, entry, area)) return;
      host::Attributes a = host::attributes(here.host_path);
      if (a.exists && (a.directory || a.read_only)) {
        refuse(format("File '%s' could not be killed in area %d - its line stays", entry.name.c_str(), area));
        return;
      }
      step.kind = Kind::Kill;
      names_.removed(here.host_path);
      touched_.insert(here.host_path);
    } else if (entry.move_to) {
      if (!plan_move(entry, step, source, here)) return;
    } else if (entry.reported) {
      // A report is older than the files.bbs whenever anything was applied
      // since it was made: what was typed since stays.
      if (!line && entry.reported_undescribed && here.kind != Answer::Kind::Missing &&
          !touched_.count(here.host_path)) {
        step.kind = Kind::Add;  // reported as a file of the area that has no line
        plan_.steps.push_back(std::move(step));
        return;
      }
      if (!line || !still_as_reported(line->text, entry.name, *entry.reported)) {
        refuse(format("Area %d %s: described since the report - left as it is", area, entry.name.c_str()));
        return;
      }
      step.kind = Kind::Describe;
    } else if (line) {
      step.kind = Kind::Describe;
    } else if (here.kind != Answer::Kind::Missing && !touched_.count(here.host_path)) {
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
      return false;
    }
    if (here.kind == Answer::Kind::Missing &&
        names_.find(directory_of(*target) + entry.name).kind != Answer::Kind::Missing) {
      // A reply applied again, once a part it could not do is mended.
      refuse(format("File '%s' is in area %d already - nothing to move", entry.name.c_str(), to));
      return false;
    }
    if (here.kind == Answer::Kind::Missing || host::attributes(here.host_path).directory) {
      refuse(format("File '%s' is not in area %d - not moved", entry.name.c_str(), area));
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
    step.target_list = list_of(*files_bbs_path(areas_, to), true);
    names_.removed(here.host_path);
    names_.added(to_host);
    touched_.insert(here.host_path);
    touched_.insert(to_host);
    return true;
  }

  // Looked up once for each directory: a reply moves thousands of files into a few areas.
  bool is_directory(const std::string& dos_dir) {
    auto [at, fresh] = directories_.try_emplace(dos_dir, false);
    if (fresh) at->second = host::attributes(host::resolve(dos_dir)).directory;
    return at->second;
  }

  const AreaTable& areas_;
  host::NameCache names_;
  std::unordered_map<std::string, bool> directories_;
  Plan plan_;
  std::vector<LineList> texts_;  // the lines of plan_.lists, to look names up in
  std::unordered_map<std::string, std::size_t> lists_;        // host path of a files.bbs -> its list
  std::unordered_map<std::string, std::size_t> by_dos_path_;  // its DOS path as an area gives it -> its list
  std::unordered_set<std::string> touched_;             // places of the unit's file operations
  std::set<int> no_directory_;
};

// ---------------------------------------------------------------- carrying out

// The lines the files.bbs holds now; nothing when it is missing or unreadable.
std::optional<LineList> lines_on_disk(const PlannedList& list) {
  LineList now;
  if (!now.read_host_file(list.host_path)) return std::nullopt;
  return now;
}

std::vector<bool> lists_to_write(const Plan& plan, const RenderedPlan& r) {
  std::vector<bool> write(plan.lists.size(), false);
  for (std::size_t i = 0; i < plan.lists.size(); ++i) {
    auto now = lines_on_disk(plan.lists[i]);
    // A files.bbs that holds its new text already is left alone.
    write[i] = now ? !now->same_lines(r.texts[i]) : !r.texts[i].lines().empty();
  }
  return write;
}

// Moves and kills; gives true when one of them failed.
bool do_file_steps(Plan& plan, bool dry_run, bool finishing) {
  bool any_failed = false;
  for (PlanStep& step : plan.steps) {
    if (step.failed || step.kind == Kind::Describe || step.kind == Kind::Add) continue;
    if (step.kind == Kind::Kill) {
      bool there = host::name_exists(step.source);
      if (finishing && !there) continue;
      sayf("\nKilling file %s", step.shown_source.c_str());
      // A file that is gone already is as good as killed.
      if (!dry_run && there && !host::remove_file(step.source)) {
        step.failed = any_failed = true;
      }
      say("\n" + step_outcome(step));
      continue;
    }
    bool from = host::name_exists(step.source), to = host::name_exists(step.target);
    if (finishing && !from && to) continue;  // moved before the run was stopped
    if (finishing && from && to) {
      // Stopped across file systems after the copy was in place, before the
      // source went: the copy is whole, only the source is left to go.
      if (!dry_run) host::remove_file(step.source);
      continue;
    }
    sayf("\nMoving %s to %s", step.shown_source.c_str(), step.shown_target.c_str());
    if (!dry_run && !host::move_file(step.source, step.target)) step.failed = any_failed = true;
    say("\n" + step_outcome(step));
  }
  return any_failed;
}

}  // namespace

Plan plan_work(const EntryList& work, const AreaTable& areas) { return Planner(areas).take(work); }

void write_journal(const Plan& plan, const JournalFile& journal) {
  host::FileWriter out;
  auto cannot_write = [&] {
    fail(format("\nCannot write the journal %s: %s\n", journal.shown.c_str(),
                failure_reason(journal.shown, out.error()).c_str()));
  };
  if (!out.replace(journal.host)) cannot_write();
  out.raw(journal_text(plan));
  if (!out.commit()) cannot_write();
}

std::string step_outcome(const PlanStep& step) {
  const char* name = step.name.c_str();
  if (step.kind == Kind::Kill)
    return step.failed ? format("File '%s' could not be killed in area %d - its line stays", name, step.area)
                       : format("Area %d %s: killed", step.area, name);
  return step.failed
             ? format("File '%s' could not be moved to area %d - its line stays in area %d", name, step.move_to, step.area)
             : format("Area %d %s: moved to area %d%s", step.area, name, step.move_to, step.unmapped.c_str());
}

namespace {

// The console's word for the continuation lines of an entry.
std::string more_lines(std::size_t n) {
  if (n == 0) return {};
  return format(" (+%zu %s)", n, n == 1 ? "line" : "lines");
}

// The entry's continuation lines are these, the last line's line feed aside.
bool same_further_lines(const LineList::Entry& entry, const std::vector<std::string>& further) {
  if (entry.size() != further.size() + 1) return false;
  for (std::size_t i = 0; i < further.size(); ++i) {
    std::string_view was = entry[i + 1], now = further[i];
    if (was.ends_with('\n')) was.remove_suffix(1);
    if (now.ends_with('\n')) now.remove_suffix(1);
    if (was != now) return false;
  }
  return true;
}

}  // namespace

RenderedPlan render(const Plan& plan) {
  RenderedPlan r;
  try {
    r.texts.assign(plan.lists.size(), LineList(plan.continuation));
    r.changes.resize(plan.lists.size());
    r.arrivals.assign(plan.lists.size(), false);
    r.changed.assign(plan.steps.size(), std::string());
    for (std::size_t i = 0; i < plan.lists.size(); ++i)
      for (const std::string& line : plan.lists[i].lines) r.texts[i].store(line);
    for (std::size_t s = 0; s < plan.steps.size(); ++s) {
      const PlanStep& step = plan.steps[s];
      if (step.failed) continue;
      LineList& here = r.texts[step.list];
      switch (step.kind) {
        case Kind::Describe: {
          auto old = here.change_line(step.name, step.description, step.same_spelling, step.further);
          if (!old) break;
          std::string was(description_part(old->front(), step.name));
          std::string now = described(old->front(), step.name, step.description);
          // Further lines that go or come are a change too, though the first line stays.
          if (was != now || !same_further_lines(*old, step.further)) {
            r.changed[s] = format("Area %d %s: %s%s -> %s%s%s", step.area, step.name.c_str(),
                                  shown_board_text(was).c_str(), more_lines(old->size() - 1).c_str(),
                                  shown_board_text(now).c_str(), more_lines(step.further.size()).c_str(),
                                  step.unmapped.c_str());
            r.changes[step.list] += "\n" + r.changed[s];
          }
          break;
        }
        case Kind::Add:
          // Another step of the unit may have given it a line already.
          if (here.change_line(step.name, step.description, step.same_spelling, step.further)) break;
          here.end_last_line();
          here.add_files_bbs_line(step.name, step.description);
          for (const std::string& line : step.further) here.store(line);
          r.changed[s] = format("Area %d %s: no line -> %s%s%s", step.area, step.name.c_str(),
                                shown_board_text(step.description).c_str(), more_lines(step.further.size()).c_str(),
                                step.unmapped.c_str());
          r.changes[step.list] += "\n" + r.changed[s];
          break;
        case Kind::Kill:
          here.delete_orphan(step.name, step.same_spelling);
          break;
        case Kind::Move: {
          auto old = here.delete_orphan(step.name, step.same_spelling);
          // A move without a text keeps the entry whole; with one, the new
          // text replaces it, and the download counter goes with the file.
          LineList::Entry entry;
          if (old && step.description.empty()) entry = std::move(*old);
          else entry = {files_bbs_line(step.name, old ? described(old->front(), step.name, step.description)
                                                      : step.description)};
          r.texts[step.target_list].put_arrival(step.name, entry);
          r.arrivals[step.target_list] = true;
          break;
        }
      }
    }
  } catch (const std::bad_alloc&) {
    fail("\ncannot allocate memory");
  }
  return r;
}

std::size_t carry_out(Plan& plan, const JournalFile& journal, bool dry_run, bool finishing) {
  RenderedPlan r = render(plan);
  std::vector<bool> write = lists_to_write(plan, r);
  // Nothing moves before every files.bbs it needs can take its new text.
  for (std::size_t i = 0; i < plan.lists.size(); ++i)
    if (int error = write[i] ? host::replace_error(plan.lists[i].host_path, !dry_run) : 0)
      fail(format("\ncannot write %s: %s\n", plan.lists[i].path.c_str(),
                  failure_reason(plan.lists[i].path, error).c_str()));

  if (!dry_run) write_journal(plan, journal);
  if (do_file_steps(plan, dry_run, finishing)) {
    // The lines of the files that stayed stay with them.
    r = render(plan);
    write = lists_to_write(plan, r);
    if (!dry_run) write_journal(plan, journal);
  }

  std::size_t written = 0;
  bool updating = false;
  // The areas that only lose or change lines first, then those that moved files come into.
  for (bool arrivals : {false, true}) {
    for (std::size_t i = 0; i < plan.lists.size(); ++i) {
      if (!write[i] || r.arrivals[i] != arrivals) continue;
      if (arrivals && !updating) {
        say("\nUpdating Files.Bbs from moved files");
        updating = true;
      }
      say(r.changes[i]);
      sayf("\nSaving %s back to disk\n", plan.lists[i].path.c_str());
      if (!dry_run) r.texts[i].write_host_file(plan.lists[i].host_path, plan.lists[i].path);
      ++written;
    }
  }
  if (!plan.reply.empty()) mark_reply_received(plan.what, plan.reply, plan.kill_reply, dry_run);
  if (!plan.receipt.empty()) send_receipt(plan, r, journal, dry_run, finishing);
  if (!dry_run && !host::remove_durably(journal.host))
    fail(format("\nCannot remove the journal %s", journal.shown.c_str()));
  return written;
}

// ---------------------------------------------------------------- the journal

namespace {

// A journal of the first kind has no continuation lines in its steps; one
// left by an interrupted run of an older tarneler is still finished.
constexpr std::string_view kJournalHead = "TARNELER JOURNAL 2\n";
constexpr std::string_view kJournalHeadWithoutFurther = "TARNELER JOURNAL 1\n";
constexpr std::string_view kJournalEnd = "end\n";

void put_field(std::string& out, std::string_view text) {
  out += std::to_string(text.size());
  out += ':';
  out += text;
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
  long long number() {
    long long n = 0;
    auto [end, ec] = std::from_chars(text_.data() + at_, text_.data() + text_.size(), n);
    if (ec != std::errc() || end == text_.data() + text_.size() || *end != ' ') {
      ok_ = false;
      return 0;
    }
    at_ = std::size_t(end - text_.data()) + 1;
    return n;
  }
  std::string field() {
    std::size_t colon = text_.find(':', at_);
    if (colon == std::string_view::npos) return fail_empty();
    std::size_t n = 0;
    auto [end, ec] = std::from_chars(text_.data() + at_, text_.data() + colon, n);
    if (ec != std::errc() || end != text_.data() + colon || n > text_.size() - colon - 1) return fail_empty();
    std::string out(text_.substr(colon + 1, n));
    at_ = colon + 1 + n;
    if (at_ >= text_.size() || text_[at_] != ' ') return fail_empty();
    ++at_;
    return out;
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

std::string journal_text(const Plan& plan) {
  std::string out(kJournalHead);
  out += "unit ";
  put_field(out, plan.what);
  put_field(out, plan.reply);
  put_number(out, plan.kill_reply);
  put_number(out, (long long)plan.lists.size());
  put_number(out, (long long)plan.steps.size());
  out += '\n';
  for (const PlannedList& list : plan.lists) {
    out += "list ";
    put_field(out, list.path);
    put_field(out, list.host_path);
    put_number(out, list.existed);
    put_number(out, (long long)list.lines.size());
    out += '\n';
    for (const std::string& line : list.lines) put_field(out, line);
    out += '\n';
  }
  for (const PlanStep& s : plan.steps) {
    out += "step ";
    out += char(s.kind);
    out += ' ';
    for (long long n : {(long long)s.failed, (long long)s.same_spelling, (long long)s.area, (long long)s.move_to,
                        (long long)s.list, (long long)s.target_list})
      put_number(out, n);
    for (const std::string* f : {&s.name, &s.description, &s.source, &s.target, &s.shown_source, &s.shown_target})
      put_field(out, *f);
    put_number(out, (long long)s.further.size());
    for (const std::string& line : s.further) put_field(out, line);
    out += '\n';
  }
  // What the reply's receipt tells besides the steps, and to whom it goes.
  for (const std::string& line : plan.notes.refused) {
    out += "refused ";
    put_field(out, line);
    out += '\n';
  }
  for (const std::string& line : plan.notes.unanswered) {
    out += "unanswered ";
    put_field(out, line);
    out += '\n';
  }
  if (!plan.receipt.empty()) {
    out += "receipt ";
    put_field(out, plan.receipt);
    out += '\n';
  }
  out += kJournalEnd;
  return out;
}

std::optional<Plan> parse_journal(std::string_view text) {
  JournalReader in(text);
  Plan plan;
  const bool with_further = text.starts_with(kJournalHead);
  if (!in.literal(with_further ? kJournalHead : kJournalHeadWithoutFurther) || !in.literal("unit "))
    return std::nullopt;
  plan.what = in.field();
  plan.reply = in.field();
  plan.kill_reply = in.number() != 0;
  long long lists = in.number(), steps = in.number();
  if (!in.ok() || lists < 0 || steps < 0 || lists > (long long)text.size() || steps > (long long)text.size() ||
      !in.literal("\n"))
    return std::nullopt;
  for (long long i = 0; i < lists && in.ok(); ++i) {
    PlannedList list;
    in.literal("list ");
    list.path = in.field();
    list.host_path = in.field();
    list.existed = in.number() != 0;
    long long lines = in.number();
    if (!in.ok() || lines < 0 || lines > (long long)text.size() || !in.literal("\n")) return std::nullopt;
    for (long long l = 0; l < lines && in.ok(); ++l) list.lines.push_back(in.field());
    in.literal("\n");
    plan.lists.push_back(std::move(list));
  }
  for (long long i = 0; i < steps && in.ok(); ++i) {
    PlanStep s;
    in.literal("step ");
    char kind = in.letter();
    if (kind != char(Kind::Describe) && kind != char(Kind::Add) && kind != char(Kind::Move) && kind != char(Kind::Kill))
      return std::nullopt;
    s.kind = Kind(kind);
    s.failed = in.number() != 0;
    s.same_spelling = in.number() != 0;
    s.area = std::int16_t(in.number());
    s.move_to = std::int16_t(in.number());
    long long list = in.number(), target_list = in.number();
    if (list < 0 || list >= lists || target_list < 0 || target_list >= lists) return std::nullopt;
    s.list = std::size_t(list);
    s.target_list = std::size_t(target_list);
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
  while (in.next_is("refused ") && in.literal("refused ")) {
    plan.notes.refused.push_back(in.field());
    in.literal("\n");
  }
  while (in.next_is("unanswered ") && in.literal("unanswered ")) {
    plan.notes.unanswered.push_back(in.field());
    in.literal("\n");
  }
  if (in.next_is("receipt ") && in.literal("receipt ")) {
    plan.receipt = in.field();
    in.literal("\n");
  }
  if (!in.literal(kJournalEnd) || !in.ok() || !in.at_end()) return std::nullopt;
  return plan;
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
  std::optional<Plan> plan = text ? parse_journal(*text) : std::nullopt;
  if (!plan) fail(format("\nCannot read the journal %s", journal.shown.c_str()));
  sayf("\nFinishing the work of %s left by an interrupted run", plan->what.c_str());
  plan->continuation = continuation;
  return carry_out(*plan, journal, dry_run, true);
}
