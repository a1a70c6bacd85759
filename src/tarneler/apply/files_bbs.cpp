// SPDX-License-Identifier: GPL-2.0-or-later
#include "tarneler/apply/files_bbs.h"

#include <algorithm>
#include <new>

#include "common/console.h"
#include "common/file_name.h"
#include "common/text.h"
#include "host/attributes.h"
#include "host/raw_file.h"
#include "host/dos_name_cache.h"
#include "host/dos_path.h"
#include "common/list_format.h"
#include "tarneler/apply/file_ops.h"

namespace {

// Names are filled up to this width and one blank follows, so a description starts in column 14.
constexpr std::size_t kNameColumns = 12;

bool ends_name(char c) { return c == ' ' || c == '\t' || c == '\n'; }

}  // namespace

LineEnds line_ends_of(const std::string& host_path) {
  host::RawFile file;
  if (!file.open(host_path, false)) return LineEnds::None;
  char buffer[4096];
  for (std::uint64_t at = 0;;) {
    const std::size_t n = file.read_at(at, buffer, sizeof buffer);
    if (n == 0) return LineEnds::None;
    for (std::size_t i = 0; i < n; ++i) {
      if (buffer[i] == '\n') return LineEnds::LF;
      if (buffer[i] == '\r') return LineEnds::CRLF;
      if (buffer[i] == '\x1A') return LineEnds::None;
    }
    at += n;
  }
}

bool first_line_ends_in_lf(const std::string& host_path) { return line_ends_of(host_path) == LineEnds::LF; }

void NewListEnds::read(LineEnds ends) {
  if (ends == LineEnds::LF) ++lf;
  if (ends == LineEnds::CRLF) ++crlf;
}

bool NewListEnds::lf_for(bool area_line) const {
  if (lf_setting) return *lf_setting;
  // The files.bbs read so far show how the board keeps them; where they
  // differ, or none was read, the kind of area does.
  if (lf > 0 && crlf == 0) return true;
  if (crlf > 0 && lf == 0) return false;
  return area_line;
}

bool line_matches(std::string_view line, std::string_view name) {
  // A quoted name is the whole of its quotes; a name that needs them is only ever written so.
  if (begins_with_quoted_name(line)) return equal_ignoring_case(leading_name(line), name);
  if (name.find_first_of(" \"") != std::string_view::npos) return false;
  return starts_ignoring_case(line, name) && (line.size() == name.size() || ends_name(line[name.size()]));
}

bool line_names_exactly(std::string_view line, std::string_view name) {
  if (begins_with_quoted_name(line)) return leading_name(line) == name;
  return line_matches(line, name) && line.starts_with(name);
}

std::string files_bbs_line(std::string_view name, std::string_view description) {
  // A long name is written whole, and its description behind it and one blank.
  std::string line = written_name(name);
  if (line.size() < kNameColumns) line.resize(kNameColumns, ' ');
  line += ' ';
  line += description;
  line += '\n';
  return line;
}

std::string continuation_line(const ContinuationForm& form, std::string_view text) {
  std::string line(form.blanks, ' ');
  if (form.mark == 0) {
    line += text;
    line += '\n';
    return line;
  }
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
  // One mark at most is taken off: with "|" as mark, "|| one" leaves "| one".
  if (!text.empty() && marks.find(text.front()) != std::string_view::npos) text = skip(text.substr(1));
  return std::string(trim_blanks_right(text));
}

std::optional<std::string> files_bbs_path(const AreaTable& areas, int area) {
  return area_file_path(areas, area, "files.bbs");
}

std::string files_bbs_host_path(const std::string& dos_path) {
  // Through the unit's listing of the area's directory, which its other lookups share.
  host::NameCache names;
  return files_bbs_host_path(dos_path, names);
}

std::string files_bbs_host_path(const std::string& dos_path, host::NameCache& names) {
  std::string path = names.resolve(dos_path);
  return host::name_exists(path) ? path : new_files_bbs_name(path, names);
}

std::string new_files_bbs_name(const std::string& host_path, host::NameCache& names) {
  const std::size_t slash = host_path.rfind('/');
  if (slash == std::string::npos || !equal_ignoring_case(std::string_view(host_path).substr(slash + 1), "FILES.BBS"))
    return host_path;
  // Spelled as the area's names are: a directory of lower-case names is kept so.
  return host_path.substr(0, slash + 1) + (names.any_upper_case_name(host_path) ? "FILES.BBS" : "files.bbs");
}

std::string_view description_part(std::string_view line, std::string_view name) {
  // Behind the name as the line writes it: a quoted one with its quotes.
  const std::size_t field = begins_with_quoted_name(line) ? name_field_length(line) : name.size();
  std::string_view rest = line.substr(std::min(field, line.size()));
  if (rest.ends_with('\n')) rest.remove_suffix(1);
  return skip(rest);
}

std::string described(std::string_view old_line, std::string_view name, std::string_view description) {
  std::string_view old = description_part(old_line, name);
  if (!old.starts_with('[')) return std::string(description);
  std::string_view rest = list::description_behind_counter(old);
  // Nothing was taken off, so the bracket belongs to the old text and is replaced with it.
  if (rest.size() == old.size()) return std::string(description);
  // With "[5] First line" and the new text "Moved", rest is "First line", counter "[5]" and blanks
  // one blank: the result is "[5] Moved".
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
    // Without this the loop would never move on, since there is no word to take off; text behind a
    // line feed is left out.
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

// Compares word by word, so changed spacing does not matter, and without the line's counter, so a
// download counted since the report does not either.
bool still_as_reported(std::string_view line, std::string_view name, std::string_view reported) {
  std::string_view now = description_part(line, name);
  if (now.starts_with('[')) now = list::description_behind_counter(now);
  const std::string is = folded_blanks(now), was = folded_blanks(reported);
  if (is == was) return true;
  // The reported text may be the cut beginning of the line's, if it is long enough and ends at a
  // word's end. As the two differ and one starts with the other, the line's text is longer and the
  // index is in range.
  return was.size() >= kShortestCut && is.starts_with(was) && is[was.size()] == ' ';
}

// ---------------------------------------------------------------- LineList

bool ContinuationRule::continues(std::string_view line) const {
  if (line.empty() || (line.front() != ' ' && line.front() != '\t')) return false;
  if (marks.empty()) return true;
  std::string_view rest = skip(line);
  // A line of blanks alone has no mark and does not continue the entry.
  return !rest.empty() && marks.find(rest.front()) != std::string::npos;
}
