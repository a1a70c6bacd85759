#include "tarneler/apply/files_bbs.h"

#include <algorithm>
#include <new>

#include "common/console.h"
#include "common/failure_reason.h"
#include "common/fatal.h"
#include "common/text.h"
#include "host/dos_file.h"
#include "host/dos_name_cache.h"
#include "host/dos_path.h"
#include "common/list_format.h"
#include "tarneler/apply/file_ops.h"

namespace {

constexpr std::size_t kNameColumns = 12;

bool ends_name(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// The index key of a line: its leading name, folded.
std::string folded_word(std::string_view line) {
  std::size_t end = 0;
  while (end < line.size() && !ends_name(line[end])) ++end;
  return upper_ascii(line.substr(0, end));
}

// A name the index can answer for: its lines are exactly those whose leading
// name it is, and a line written for it keeps that leading name.
bool indexable(std::string_view name) {
  if (name.empty() || name.size() > kNameColumns) return false;
  for (char c : name)
    if (ends_name(c)) return false;
  return true;
}


}  // namespace

bool first_line_ends_in_lf(const std::string& host_path) {
  host::RawFile file;
  if (!file.open(host_path, false)) return false;
  char buffer[4096];
  for (std::uint64_t at = 0;;) {
    const std::size_t n = file.read_at(at, buffer, sizeof buffer);
    if (n == 0) return false;
    for (std::size_t i = 0; i < n; ++i) {
      if (buffer[i] == '\n') return true;
      if (buffer[i] == '\r' || buffer[i] == '\x1A') return false;
    }
    at += n;
  }
}

bool line_matches(std::string_view line, std::string_view name) {
  return starts_ignoring_case(line, name) && (line.size() == name.size() || ends_name(line[name.size()]));
}

std::string files_bbs_line(std::string_view name, std::string_view description) {
  std::string line(name.substr(0, kNameColumns));
  line.resize(kNameColumns, ' ');
  line += ' ';
  line += description;
  line += '\n';
  return line;
}

std::string continuation_line(const ContinuationForm& form, std::string_view text) {
  std::string line(form.blanks, ' ');
  line += form.mark;
  if (!text.empty()) {
    line += ' ';
    line += text;
  }
  line += '\n';
  return line;
}

std::string continued_text(std::string_view line, std::string_view marks) {
  if (line.ends_with('\n')) line.remove_suffix(1);
  std::string_view text = skip(line);
  if (!text.empty() && marks.find(text.front()) != std::string_view::npos) text = skip(text.substr(1));
  return std::string(trim_blanks_right(text));
}

std::optional<std::string> files_bbs_path(const AreaTable& areas, int area) {
  return area_file_path(areas, area, "files.bbs");
}

std::string files_bbs_host_path(const std::string& dos_path) {
  // Through the unit's listing of the area's directory, which its other lookups share.
  std::string path = host::NameCache().resolve(dos_path);
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos || host::name_exists(path)) return path;
  if (!equal_ignoring_case(std::string_view(path).substr(slash + 1), "FILES.BBS")) return path;
  return path.substr(0, slash + 1) + "FILES.BBS";
}

std::string_view description_part(std::string_view line, std::string_view name) {
  std::string_view rest = line.substr(std::min(name.size(), line.size()));
  if (rest.ends_with('\n')) rest.remove_suffix(1);
  return skip(rest);
}

std::string described(std::string_view old_line, std::string_view name, std::string_view description) {
  std::string_view old = description_part(old_line, name);
  if (!old.starts_with('[')) return std::string(description);
  std::string_view rest = list::description_behind_counter(old);
  if (rest.size() == old.size()) return std::string(description);
  std::string counter(trim_blanks_right(old.substr(0, old.size() - rest.size())));
  if (description.empty()) return counter;
  // The blanks behind the counter as they were; one when it had none.
  std::string_view blanks = old.substr(counter.size(), old.size() - rest.size() - counter.size());
  return counter + (blanks.empty() ? std::string(" ") : std::string(blanks)) + std::string(description);
}

namespace {

// The words of a text, one blank between them.
std::string folded_blanks(std::string_view text) {
  std::string out;
  for (std::string_view rest = skip(text); !rest.empty(); rest = skip(rest)) {
    std::size_t end = 0;
    while (end < rest.size() && rest[end] != ' ' && rest[end] != '\t' && rest[end] != '\n') ++end;
    if (end == 0) break;  // a line feed
    if (!out.empty()) out += ' ';
    out += rest.substr(0, end);
    rest.remove_prefix(end);
  }
  return out;
}

// A description shorter than this is never taken for the cut beginning of a longer one.
constexpr std::size_t kShortestCut = 40;

}  // namespace

bool still_as_reported(std::string_view line, std::string_view name, std::string_view reported) {
  std::string_view now = description_part(line, name);
  if (now.starts_with('[')) now = list::description_behind_counter(now);
  const std::string is = folded_blanks(now), was = folded_blanks(reported);
  if (is == was) return true;
  return was.size() >= kShortestCut && is.starts_with(was) && is[was.size()] == ' ';
}

// ---------------------------------------------------------------- LineList

bool ContinuationRule::continues(std::string_view line) const {
  if (line.empty() || (line.front() != ' ' && line.front() != '\t')) return false;
  if (marks.empty()) return true;
  std::string_view rest = skip(line);
  return !rest.empty() && marks.find(rest.front()) != std::string::npos;
}

bool LineList::read_host_file(const std::string& host_path, ReadFailure* why) {
  free_memory();
  host::TextReader in;
  if (!in.open(host_path, host::TextReader::Rules::Lines)) {
    if (why) *why = ReadFailure{in.error()};
    return false;
  }
  // Whole lines, so that the middle of a long line never passes for a name.
  std::string line;
  while (in.read_piece(line, std::string::npos)) store(line);
  // A read error taken for the end would write back a file cut short.
  if (in.failed()) {
    free_memory();
    if (why) *why = ReadFailure{in.error()};
    return false;
  }
  return true;
}

void LineList::write_host_file(const std::string& host_path, const std::string& shown) const {
  // Sysops on Linux keep their files.bbs with LF line ends: it stays so.
  const bool lf = first_line_ends_in_lf(host_path);
  host::FileWriter out;
  auto cannot_write = [&] {
    fail(format("\ncannot write %s: %s\n", shown.c_str(), failure_reason(shown, out.error()).c_str()));
  };
  if (!out.replace(host_path)) cannot_write();
  for (const bbs_line& line : lines_) lf ? out.raw(line.text) : out.text(line.text);
  if (!out.commit()) cannot_write();
}

void LineList::store(std::string text) {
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
    if (at != index_.end()) found = at->second;
  } else {
    // A continuation line belongs to the entry above it and names no file.
    for (auto line = lines_.begin(); line != lines_.end(); ++line)
      if (line_matches(line->text, name) && (line == lines_.begin() || !rule_.continues(line->text)))
        found.push_back(line);
  }
  if (same_spelling)
    std::erase_if(found, [&](Lines::iterator line) { return !line->text.starts_with(name); });
  return found;
}

LineList::Lines::iterator LineList::entry_end(Lines::iterator line) {
  for (++line; line != lines_.end() && rule_.continues(line->text); ++line) {
  }
  return line;
}

void LineList::drop_continuation(Lines::iterator line) {
  auto end = entry_end(line);
  if (arrivals_ && *arrivals_ != lines_.end())
    for (auto l = std::next(line); l != end; ++l)
      if (l == *arrivals_) arrivals_ = end;
  lines_.erase(std::next(line), end);
}

void LineList::index_line(Lines::iterator line) {
  std::string key = folded_word(line->text);
  if (key.empty()) return;
  auto& lines = index_[std::move(key)];
  // The index keeps file order; a line put in front of others of its name is rare.
  lines.push_back(line);
  if (lines.size() > 1) reindex();
}

std::optional<LineList::Entry> LineList::change_line(std::string_view name, std::string_view description,
                                                     bool same_spelling, const std::vector<std::string>& further) {
  std::vector<Lines::iterator> found = matching(name, same_spelling);
  if (found.empty()) return std::nullopt;
  Entry first;
  for (auto line = found.front(), end = entry_end(line); line != end; ++line) first.push_back(line->text);
  // The sysop typed the new description whole: the old one's further lines go.
  for (auto line : found) {
    line->text = files_bbs_line(name, described(line->text, name, description));
    drop_continuation(line);
    const auto after = std::next(line);
    for (const std::string& text : further) lines_.insert(after, bbs_line{text});
  }
  // A name the index cannot answer for: the written lines may begin with another name.
  if (!indexable(name)) reindex();
  return first;
}

const bbs_line* LineList::find(std::string_view name, bool same_spelling) {
  auto found = matching(name, same_spelling);
  if (found.empty()) return nullptr;
  bbs_line& first = *found.front();  // a line of the list, not of `found`
  return &first;
}

std::optional<LineList::Entry> LineList::delete_orphan(std::string_view name, bool same_spelling) {
  std::vector<Lines::iterator> found = matching(name, same_spelling);
  if (found.empty()) return std::nullopt;
  auto line = found.front();
  auto end = entry_end(line);
  Entry entry;
  for (auto l = line; l != end; ++l) entry.push_back(std::move(l->text));
  std::string key = folded_word(entry.front());
  auto at = index_.find(key);
  if (at != index_.end()) {
    std::erase(at->second, line);
    if (at->second.empty()) index_.erase(at);
  }
  if (arrivals_)
    for (auto l = line; l != end; ++l)
      if (l == *arrivals_) arrivals_ = end;
  lines_.erase(line, end);
  return entry;
}

void LineList::put_arrival(std::string_view name, const Entry& arriving) {
  if (arriving.empty()) return;
  Entry entry = arriving;
  // An entry taken from the end of its old list may lack its line feed.
  if (!entry.back().ends_with('\n')) entry.back() += '\n';
  std::vector<Lines::iterator> found = matching(name, false);
  if (!found.empty()) {
    auto line = found.front();
    line->text = entry.front();
    drop_continuation(line);
    const auto after = std::next(line);
    for (auto text = std::next(entry.begin()); text != entry.end(); ++text) lines_.insert(after, bbs_line{*text});
    if (!indexable(name)) reindex();
    return;
  }
  end_last_line();
  const auto at = arrivals_ ? *arrivals_ : lines_.end();
  auto first = at;
  for (auto text = entry.rbegin(); text != entry.rend(); ++text) first = lines_.insert(first, bbs_line{*text});
  arrivals_ = first;
  index_line(first);
}

void LineList::end_last_line() {
  if (!lines_.empty() && lines_.back().text.back() != '\n') lines_.back().text += '\n';
}

void LineList::free_memory() {
  index_.clear();
  lines_.clear();
  arrivals_.reset();
}

bool LineList::same_lines(const LineList& other) const {
  if (lines_.size() != other.lines_.size()) return false;
  for (auto a = lines_.begin(), b = other.lines_.begin(); a != lines_.end(); ++a, ++b)
    if (a->text != b->text) return false;
  return true;
}

void LineList::reindex() {
  index_.clear();
  for (auto line = lines_.begin(); line != lines_.end(); ++line) {
    std::string key = folded_word(line->text);
    if (!key.empty()) index_[std::move(key)].push_back(line);
  }
}
