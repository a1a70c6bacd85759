/*
 * Holds a files.bbs in memory as a list of lines, edits it by file name and writes it back whole.
 * A hash index of list iterators, keyed by each line's folded leading name, stands beside the
 * lines, and every edit has to leave the two in step. Lookups, changes and removals get their
 * lines from one matching routine, which uses the index where the name allows it and walks the
 * list otherwise. Applying a work list is a separate path: the entries become a plan, the
 * context's reply data is joined to it, and the plan is carried out under the journal.
 */
#include "tarneler/files_bbs.h"

#include <algorithm>
#include <new>

#include "common/console.h"
#include "common/fatal.h"
#include "common/text.h"
#include "host/dos_file.h"
#include "host/dos_path.h"
#include "common/list_format.h"
#include "tarneler/file_ops.h"
#include "tarneler/work_plan.h"

namespace {

constexpr std::size_t kNameColumns = 12;

// Shared by the index key and by line_matches, so that a lookup by index and a walk of the list
// agree on where a name ends.
bool ends_name(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// The index key of a line: its leading name, folded.
std::string folded_word(std::string_view line) {
  // "Prog.Zip  [3] text" gives "PROG.ZIP"; a line that begins with a blank gives an empty key and
  // stays out of the index.
  std::size_t end = 0;
  while (end < line.size() && !ends_name(line[end])) ++end;
  return upper_ascii(line.substr(0, end));
}

// A name the index can answer for: its lines are exactly those whose leading
// name it is, and a line written for it keeps that leading name.
bool indexable(std::string_view name) {
  // A 13-character name would be cut to 12 when written, and "MY FILE" would be filed under "MY";
  // such names need the walk of the list.
  if (name.empty() || name.size() > kNameColumns) return false;
  for (char c : name)
    if (ends_name(c)) return false;
  return true;
}


}  // namespace

bool line_matches(std::string_view line, std::string_view name) {
  // The prefix test comes first: once it holds, the line is at least as long as the name, and the
  // size test keeps the subscript inside the line.
  return starts_ignoring_case(line, name) && (line.size() == name.size() || ends_name(line[name.size()]));
}

std::string files_bbs_line(std::string_view name, std::string_view description) {
  std::string line(name.substr(0, kNameColumns));
  // PROG.C gets six blanks here and one more below, so a description begins at offset 13 whatever
  // the length of the name.
  line.resize(kNameColumns, ' ');
  line += ' ';
  line += description;
  line += '\n';
  return line;
}

std::optional<std::string> files_bbs_path(const AreaTable& areas, int area) {
  return area_file_path(areas, area, "files.bbs");
}

std::string files_bbs_host_path(const std::string& dos_path) {
  std::string path = host::resolve(dos_path);
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos || host::name_exists(path)) return path;
  if (!equal_ignoring_case(std::string_view(path).substr(slash + 1), "FILES.BBS")) return path;
  return path.substr(0, slash + 1) + "FILES.BBS";
}

std::string_view description_part(std::string_view line, std::string_view name) {
  // substr throws when its start lies past the end, so a line shorter than the name yields an
  // empty rest instead.
  std::string_view rest = line.substr(std::min(name.size(), line.size()));
  if (rest.ends_with('\n')) rest.remove_suffix(1);
  return skip(rest);
}

std::string described(std::string_view old_line, std::string_view name, std::string_view description) {
  std::string_view old = description_part(old_line, name);
  if (!old.starts_with('[')) return std::string(description);
  std::string_view rest = list::description_behind_counter(old);
  // Nothing was taken off the front, so the bracket is ordinary text and is replaced with the
  // rest.
  if (rest.size() == old.size()) return std::string(description);
  // With old "[12]  Old text" and rest "Old text", the first six characters trim to "[12]", the
  // two blanks are kept below, and "New" becomes "[12]  New".
  std::string counter(trim_blanks_right(old.substr(0, old.size() - rest.size())));
  if (description.empty()) return counter;
  // The blanks behind the counter as they were; one when it had none.
  std::string_view blanks = old.substr(counter.size(), old.size() - rest.size() - counter.size());
  return counter + (blanks.empty() ? std::string(" ") : std::string(blanks)) + std::string(description);
}

// ---------------------------------------------------------------- LineList

bool LineList::read_host_file(const std::string& host_path) {
  // Emptied before the open, so a failed read leaves an empty list and not the lines of an earlier
  // file.
  free_memory();
  host::TextReader in;
  if (!in.open(host_path, host::TextReader::Rules::Lines)) return false;
  // Whole lines, so that the middle of a long line never passes for a name.
  std::string line;
  while (in.read_piece(line, std::string::npos)) store(line);
  // A read error taken for the end would write back a file cut short.
  if (in.failed()) {
    free_memory();
    return false;
  }
  return true;
}

void LineList::write_host_file(const std::string& host_path, const std::string& shown) const {
  host::FileWriter out;
  if (!out.replace(host_path)) fail(format("\ncannot open %s", shown.c_str()));
  for (const bbs_line& line : lines_) out.text(line.text);
  if (!out.commit()) fail(format("\ncannot write %s", shown.c_str()));
}

void LineList::store(std::string text) {
  // Taken before the text is moved into the list. The index can keep iterators because adding or
  // erasing other lines of a std::list does not invalidate them.
  std::string key = folded_word(text);
  lines_.push_back(bbs_line{std::move(text)});
  if (!key.empty()) index_[std::move(key)].push_back(std::prev(lines_.end()));
}

void LineList::add_files_bbs_line(std::string_view name, std::string_view description) {
  store(files_bbs_line(name, description));
}

std::vector<LineList::Lines::iterator> LineList::matching(std::string_view name, bool same_spelling) {
  std::vector<Lines::iterator> found;
  if (indexable(name)) {
    auto at = index_.find(folded_word(name));
    // A copy, so the filter below and the callers' edits leave the index's own vector alone. Both
    // branches give file order, which makes front() the first line in the file.
    if (at != index_.end()) found = at->second;
  } else {
    for (auto line = lines_.begin(); line != lines_.end(); ++line)
      if (line_matches(line->text, name)) found.push_back(line);
  }
  if (same_spelling)
    std::erase_if(found, [&](Lines::iterator line) { return !line->text.starts_with(name); });
  return found;
}

std::optional<std::string> LineList::change_line(std::string_view name, std::string_view description,
                                                 bool same_spelling) {
  std::vector<Lines::iterator> found = matching(name, same_spelling);
  if (found.empty()) return std::nullopt;
  // Copied before the loop overwrites it.
  std::optional<std::string> first = found.front()->text;
  // For an indexable name the new text folds to the same key, so the index entries stay right
  // without a rebuild.
  for (auto line : found) line->text = files_bbs_line(name, described(line->text, name, description));
  // A name the index cannot answer for: the written lines may begin with another name.
  if (!indexable(name)) reindex();
  return first;
}

// The pointer outlasts changes to other lines, but not the removal of its own line or
// free_memory().
const bbs_line* LineList::find(std::string_view name, bool same_spelling) {
  auto found = matching(name, same_spelling);
  if (found.empty()) return nullptr;
  bbs_line& first = *found.front();  // a line of the list, not of `found`
  return &first;
}

std::optional<std::string> LineList::delete_orphan(std::string_view name, bool same_spelling) {
  std::vector<Lines::iterator> found = matching(name, same_spelling);
  if (found.empty()) return std::nullopt;
  auto line = found.front();
  std::string text = std::move(line->text);
  // The key comes from the line, not from `name`: a line found for "MY FILE" is filed under "MY".
  std::string key = folded_word(text);
  auto at = index_.find(key);
  if (at != index_.end()) {
    // Must precede the erase from lines_, since comparing an iterator to an erased line is
    // undefined.
    std::erase(at->second, line);
    if (at->second.empty()) index_.erase(at);
  }
  lines_.erase(line);
  return text;
}

void LineList::put_arrival(std::string_view name, std::string_view description) {
  std::vector<Lines::iterator> found = matching(name, false);
  if (!found.empty()) {
    // Unlike change_line, this drops the old download counter and leaves later lines of the same
    // name as they are.
    found.front()->text = files_bbs_line(name, description);
    if (!indexable(name)) reindex();
    return;
  }
  // Lines are written one after another with nothing between them, so an unended last line would
  // run into the new one.
  end_last_line();
  add_files_bbs_line(name, description);
}

void LineList::end_last_line() {
  // The key stays valid, as a line feed ends a name just as the end of the text does.
  if (!lines_.empty() && lines_.back().text.back() != '\n') lines_.back().text += '\n';
}

void LineList::free_memory() {
  // Cleared together with the lines, because its iterators point into them.
  index_.clear();
  lines_.clear();
}

bool LineList::same_lines(const LineList& other) const {
  // Equal sizes let the loop test only `a` for the end.
  if (lines_.size() != other.lines_.size()) return false;
  for (auto a = lines_.begin(), b = other.lines_.begin(); a != lines_.end(); ++a, ++b)
    if (a->text != b->text) return false;
  return true;
}

void LineList::reindex() {
  index_.clear();
  // Walking in file order rebuilds each key's vector in file order, on which "first line" lookups
  // rely.
  for (auto line = lines_.begin(); line != lines_.end(); ++line) {
    std::string key = folded_word(line->text);
    if (!key.empty()) index_[std::move(key)].push_back(line);
  }
}

// ---------------------------------------------------------------- the work list

std::size_t process_files_bbs(const EntryList& work, const AreaTable& areas, const ApplyContext& how) {
  Plan plan = plan_work(work, areas);
  plan.what = how.what;
  plan.reply = how.reply;
  plan.kill_reply = how.kill_reply;
  // The reply's text was read before its plan: its notes come first.
  plan.notes.refused.insert(plan.notes.refused.begin(), how.notes.refused.begin(), how.notes.refused.end());
  // Notes A, B from the context and C from the plan end up as A, B, C.
  plan.notes.unanswered.insert(plan.notes.unanswered.begin(), how.notes.unanswered.begin(), how.notes.unanswered.end());
  plan.receipt = how.receipt;
  return carry_out(plan, how.journal, how.dry_run, false);
}
