// SPDX-License-Identifier: GPL-2.0-or-later
#include "tarneler/adoption/foreign_list.h"

#include <algorithm>
#include <utility>

#include "common/console.h"
#include "common/counters.h"
#include "common/file_name.h"
#include "common/list_format.h"
#include "common/long_lines.h"
#include "common/text.h"
#include "host/text_reader.h"
#include "host/dos_path.h"
#include "tarneler/apply/files_bbs.h"
#include "tarneler/apply/unit_of_work.h"
#include "tarneler/adoption/work_index.h"

namespace {

// The marks of the common boards' continuation lines: PCBoard's bar and the short form's plus.
constexpr const char* kCommonMarks = "|+";
// Whole lines: the tail of a long line must never pass for a file line.
constexpr std::size_t kWholeLines = std::string::npos;

// Lines that are never file lines of a foreign list, by their first byte.
bool passed_over(char first) {
  switch (first) {
    case ' ':
    case '\n':
    case '#':
    case list::kBoxTop:
    case list::kBoxMiddle:
    case list::kBoxBottom:
    case list::kDoubleTop:
    case list::kDoubleBottom:
      return true;
    default:
      return false;
  }
}

constexpr char kEsc = 0x1B;
constexpr char kBel = 0x07;

bool is_control(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }

// The length of the ESC sequence at the start of `text` (which begins with
// ESC): a CSI "ESC [ parameters final", an OSC "ESC ] ... BEL or ESC \", or
// "ESC intermediates final"; a sequence cut off by the line's end runs to it.
std::size_t escape_length(std::string_view text) {
  std::size_t i = 1;
  if (i < text.size() && text[i] == '[') {
    for (++i; i < text.size(); ++i)
      if (text[i] >= 0x40 && text[i] <= 0x7E) return i + 1;
    return text.size();
  }
  if (i < text.size() && text[i] == ']') {
    for (++i; i < text.size(); ++i) {
      if (text[i] == kBel) return i + 1;
      if (text[i] == kEsc && i + 1 < text.size() && text[i + 1] == '\\') return i + 2;
    }
    return text.size();
  }
  while (i < text.size() && text[i] >= 0x20 && text[i] <= 0x2F) ++i;  // intermediates
  return i < text.size() && text[i] >= 0x30 && text[i] <= 0x7E ? i + 1 : i;
}


}  // namespace

bool is_extension_allowed(std::string_view line, const std::vector<std::string_view>& pack) {
  std::size_t dot = line.find('.');
  if (dot == std::string_view::npos) return false;
  std::string_view ext = line.substr(dot + 1);
  for (std::string_view p : pack) {
    if (p.empty()) break;  // an empty entry ends the table
    if (starts_ignoring_case(ext, p)) return true;
  }
  return false;
}

bool is_really_describe(std::string_view description, const std::vector<std::string_view>& adopt) {
  // Nothing to show would take the file out of every later report.
  return !list::description_proper(description).empty() && !list::has_adopt_comment(description, adopt);
}

// One pass rather than a search from the head per removed entry.
void delete_nonsens(EntryList& work) {
  work.remove_if([](const file_entry& e) { return !e.found; });
}

namespace {

// A report's entry as its files.bbs holds its name and description, for the
// check that the line is still as reported.
void into_area_set(file_entry& entry, Charset report_set, Charset set, Converters& converters) {
  if (set == report_set) return;
  entry.name = converters.convert(entry.name, report_set, set);
  *entry.reported = converters.convert(*entry.reported, report_set, set);
}

// The report's lines into the work list; gives the entries made.
std::uint64_t read_report(host::TextReader& in, const std::string& path, EntryList& work, const AreaTable& areas,
                          OutcomeSink& outcomes) {
  const int last_area = areas.last();
  const Charset report_set = areas.sets.report();
  Converters converters;
  std::int16_t area = 0;
  std::uint64_t lines = 0, found = 0;
  std::string spill;  // a line that cannot be given where it stands in the reader
  std::string_view line;
  LongLineNote long_lines(in, path);
  while (in.read_line(line, spill, kWholeLines)) {
    say_line_count(++lines);
    long_lines.after_read(lines);
    switch (list::leading(line)) {
      case ' ':
      case '\n':
      case list::kBoxTop:
      case list::kBoxBottom:
        continue;
      case list::kBoxMiddle:
        area = list::area_number(line);
        continue;
      default:
        break;
    }
    const std::string name = leading_name(line);
    // Neither can name a file of the board: a separator or text line, a file
    // line outside any area. Without an entry they cannot take a description.
    if (std::optional<std::string> why = name_refusal(name, areas.long_names(area))) {
      outcomes.note({.kind = OutcomeKind::ReportNameSkipped, .name = name, .note = std::move(*why)});
      continue;
    }
    if (area < 1 || area > last_area) {
      outcomes.note({.kind = OutcomeKind::ReportAreaSkipped, .area = area, .name = name});
      continue;
    }
    say_found(++found);
    // Made where it is kept: a report has an entry for each of its lines.
    file_entry& entry = work.emplace_back();
    entry.area = area;
    entry.name = name;
    entry.reported.emplace(list::description_of(line));
    into_area_set(entry, report_set, areas.sets.of(area), converters);
  }
  return found;
}

}  // namespace

ReportEntries search_tarnel_list(const std::string& OUTfile, EntryList& work, const AreaTable& areas,
                                 OutcomeSink& outcomes) {
  ReportEntries read;
  read.stop = until_stopped([&] {
    const std::string path = shown_path(OUTfile);
    host::TextReader in;
    if (!in.open(host::resolve(path))) stop_run(open_failed_on(StopReason::ReportNotOpened, path, in));
    outcomes.note({.kind = OutcomeKind::ReportOpened, .path = path});
    read.found = read_report(in, path, work, areas, outcomes);
    // A report read only in part would leave files out without a word.
    if (in.failed()) stop_run(failed_on(StopReason::ReportNotRead, path, in.error()));
    in.close();
  });
  return read;
}

std::string foreign_description(std::string_view description) {
  std::string clean;
  clean.reserve(description.size());
  for (std::size_t i = 0; i < description.size();) {
    const char c = description[i];
    if (c == kEsc) {
      i += escape_length(description.substr(i));
      continue;
    }
    if (c == '\t') clean += ' ';
    else if (!is_control(c)) clean += c;
    ++i;
  }
  return clean;
}

namespace {

// The reading of one list: the entries it gives their descriptions, the one
// whose continuation lines may follow and the one whose cut was said.
struct OneList {
  std::string path;  // as the console shows it
  std::vector<file_entry*> taken;
  file_entry* taking = nullptr;
  bool empty_due = false;
  const file_entry* cut_said = nullptr;

  // A description longer than a board takes is cut, and said once per entry.
  void cut(file_entry& entry, std::string& text, OutcomeSink& outcomes) {
    if (!cut_at_word(text, kLongestDescription) || cut_said == &entry) return;
    cut_said = &entry;
    outcomes.note({.kind = OutcomeKind::ListDescriptionCut,
                   .area = entry.area,
                   .name = entry.name,
                   .path = path,
                   .count = kLongestDescription});
  }
};

// What the lists searched one after another share: the work's index, the
// reader and its buffers, and the counts over all lists.
class ListsSearch {
 public:
  ListsSearch(const ForeignSearch& search, EntryList& work, OutcomeSink& outcomes)
      : search_(search),
        outcomes_(outcomes),
        index_(work, search.noext, search.areas),
        // The marks taken off another board's continuation lines: the board's own,
        // or with none (any blank-led line continues) the form's and the common ones.
        marks_(search.rule.marks.empty() ? std::string(1, search.form.mark) + kCommonMarks : search.rule.marks) {}

  // Reads one list through; false when it cannot be opened.
  bool read(OneList& list, Utf8Check& utf8) {
    if (!in_.open(host::resolve(list.path))) {
      outcomes_.note(not_opened(list.path));
      return false;
    }
    outcomes_.note({.kind = OutcomeKind::SearchingList, .path = list.path});
    LongLineNote long_lines(in_, list.path);
    std::uint64_t line_of_list = 0;
    while (in_.read_line(line_, spill_, kWholeLines)) {
      if (counting_) say_line_count(lines_ + 1);
      ++lines_;
      long_lines.after_read(++line_of_list);
      utf8.feed(line_);
      if (list.taking && search_.rule.continues(line_)) {
        take_continuation(list);
        continue;
      }
      list.taking = nullptr;
      take_file_line(list);
    }
    if (in_.failed())
      outcomes_.note({.kind = OutcomeKind::ListNotReadThrough, .path = list.path, .error = in_.error()});
    in_.close();
    return true;
  }

  std::uint64_t adopted() const { return adopted_; }

 private:
  // A continuation line of the entry being taken.
  void take_continuation(OneList& list) {
    // Cleaned as a first line is, before its mark is looked for; put
    // into the board's form once the list's set is known.
    std::string text = continued_text(foreign_description(line_), marks_);
    // As with a DIZ: a run of empty lines inside is one, none at the end.
    // Without a mark the board has no form for an empty line: it would be blanks alone.
    if (text.empty()) {
      list.empty_due = search_.form.mark != 0;
      return;
    }
    if (list.empty_due) list.taking->further.emplace_back();
    list.empty_due = false;
    list.cut(*list.taking, text, outcomes_);
    list.taking->further.push_back(std::move(text));
  }

  // A line that may be a file line of an entry of the work.
  void take_file_line(OneList& list) {
    if (passed_over(list::leading_fast(line_))) return;
    if (search_.noext && !is_extension_allowed(line_, search_.pack)) return;
    file_entry* entry = index_.match(line_);
    if (!entry) return;
    std::string_view description = list::description_of(line_);
    // Another system's bytes would reach every caller's screen.
    if (std::any_of(description.begin(), description.end(), is_control)) {
      clean_ = foreign_description(description);
      description = list::description_proper(clean_);
    }
    if (!is_really_describe(description, search_.adopt)) return;
    entry->description = description;
    list.cut(*entry, entry->description, outcomes_);
    entry->further.clear();
    entry->found = true;
    list.taken.push_back(entry);
    say_found(++adopted_);
    if (search_.form.set()) {
      list.taking = entry;
      list.empty_due = false;
    }
  }

  // The record of a list that did not open: what it is when it is no file.
  OutcomeRecord not_opened(const std::string& path) const {
    OutcomeRecord r{.kind = OutcomeKind::ListNotOpened, .path = path};
    if (in_.kind() == host::TextReader::Kind::Fifo) r.reason = OutcomeReason::IsFifo;
    else if (in_.kind() == host::TextReader::Kind::Device) r.reason = OutcomeReason::IsDevice;
    else if (in_.kind() == host::TextReader::Kind::Socket) r.reason = OutcomeReason::IsSocket;
    else r.error = in_.error();
    return r;
  }

  const ForeignSearch& search_;
  OutcomeSink& outcomes_;
  WorkIndex index_;
  const std::string marks_;
  std::uint64_t adopted_ = 0, lines_ = 0;
  const bool counting_ = !quiet();  // a list's millions of lines are not each handed to a silent counter
  std::string clean_;
  host::TextReader in_;
  std::string spill_;  // a line that cannot be given where it stands in the reader
  std::string_view line_;
};

// The descriptions a list gave, converted from its set (known only at the
// list's end: whether it is UTF-8 throughout) into their areas' sets.
void convert_taken(const std::vector<file_entry*>& taken, const std::optional<Charset>* list_set, bool utf8,
                   Converters& converters, const ForeignSearch& search) {
  for (file_entry* entry : taken) {
    const Charset into = search.sets.of(entry->area);
    const Charset from = list_set && list_set->has_value() ? **list_set
                         : utf8                            ? Charset::Utf8
                                                           : search.sets.dos_text(entry->area);
    Converter& from_list = converters.get(from, into);
    std::size_t unmapped, more;
    entry->description = from_list.convert(entry->description, unmapped);
    // The continuation lines' texts, converted, in the board's form.
    for (std::string& text : entry->further) {
      text = continuation_line(search.form, from_list.convert(text, more));
      unmapped += more;
    }
    entry->unmapped = unmapped_note(unmapped, into);
  }
}

}  // namespace

std::uint64_t adopt_from_lists(const std::vector<std::string_view>& lists, const ForeignSearch& search,
                               EntryList& work, std::uint64_t found, std::size_t* opened, OutcomeSink& outcomes) {
  ListsSearch reading(search, work, outcomes);
  if (opened) *opened = 0;
  // Lists are in a DOS code page by convention; one in UTF-8 throughout is read so.
  Converters converters;
  for (std::size_t at = 0; at < lists.size(); ++at) {
    const std::string_view name = lists[at];
    const std::optional<Charset>* set = at < search.list_sets.size() ? &search.list_sets[at] : nullptr;
    OneList list;
    list.path = shown_path(name);
    Utf8Check utf8;
    if (!reading.read(list, utf8)) continue;
    if (opened) ++*opened;
    convert_taken(list.taken, set, utf8.valid(), converters, search);
    if (reading.adopted() >= found) break;
  }
  return reading.adopted();
}

std::optional<UnitResult> search_foreign_list(const std::vector<std::string_view>& lists, const ForeignSearch& search,
                                               EntryList& work, std::uint64_t found, std::uint64_t adopted,
                                               const AreaTable& areas, const ApplyContext& how) {
  if (!lists.empty() && adopted < found) {
    std::size_t opened = 0;
    adopted += adopt_from_lists(lists, search, work, found - adopted, &opened,
                                how.outcomes ? *how.outcomes : no_outcomes());
    // A mistyped or unmounted path for every list is a failure, not an empty search.
    if (opened == 0) return UnitResult{0, Stop{StopReason::NoListOpened}};
  }
  if (adopted == 0) return std::nullopt;
  delete_nonsens(work);
  // Handed over: a report of many entries is not held twice while it is planned.
  return process_files_bbs(std::move(work), areas, how);
}
