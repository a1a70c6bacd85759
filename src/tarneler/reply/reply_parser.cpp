// SPDX-License-Identifier: GPL-2.0-or-later
#include "tarneler/reply/reply_parser.h"

#include <cctype>
#include <cstdint>

#include "common/console.h"
#include "common/escaped.h"
#include "common/file_name.h"
#include "common/quoted.h"
#include "common/list_format.h"
#include "common/long_lines.h"
#include "common/text.h"
#include "host/ascii.h"
#include "tarneler/apply/files_bbs.h"

namespace {

bool is_passed_over(char c) {
  switch (static_cast<unsigned char>(c)) {
    case 0x20:  // blank
    case 0x3E:  // '>'
    case 0xB7:  // top right corner
    case 0xBD:  // bottom right corner
    case 0xC4:  // horizontal line
    case 0xD0:  // bottom divider
    case 0xD2:  // top divider
    case 0xD3:  // bottom left corner
    case 0xD6:  // top left corner
      return true;
    default:
      return false;
  }
}

using host::ascii::is_digit;
using host::ascii::is_letter;

// Letters and digits of initials; code page 437 has its accented letters at 0x80 to 0xA5.
bool is_initial(char c) {
  const auto b = static_cast<unsigned char>(c);
  return is_digit(c) || is_letter(c) || (b >= 0x80 && b <= 0xA5);
}

// Characters of a DOS file name other than its dot.
bool is_name_char(char c) {
  const auto b = static_cast<unsigned char>(c);
  if (b >= 0x80) return true;
  if (is_digit(c) || is_letter(c)) return true;
  return std::string_view("!#$%&'()-@^_`{}~").find(c) != std::string_view::npos;
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// The number of characters of `text` from `at` on that `pred` holds for.
template <typename Pred>
std::size_t run_of(std::string_view text, std::size_t at, Pred pred) {
  std::size_t n = 0;
  while (at + n < text.size() && pred(text[at + n])) ++n;
  return n;
}

constexpr char kControl = 0x01;

// Where an area's number begins in the text behind the middle line's 0xBA
// and the label's first word; shorter texts carry no number.
constexpr std::size_t kNumberOffset = 11;
constexpr std::size_t kShortestNumbered = 16;

// The quote prefix of a line as compared with its box's: its marks and
// initials, the blanks around them not counted.
std::string quote_marks(std::string_view prefix) {
  std::string marks;
  for (char c : prefix)
    if (c != ' ') marks += c;
  return marks;
}

// The area a $MOVE names in its command word: digits directly behind MOVE, or
// behind the rest of its first word and the blanks after it, with nothing but
// blanks behind them. Nothing for a missing number, 0 or a number above 32767.
std::optional<std::int16_t> move_target(std::string_view word) {
  std::string_view rest = word.substr(4);
  std::string_view number = !rest.empty() && is_digit(rest.front()) ? rest : skip(nskip(rest));
  std::size_t digits = run_of(number, 0, is_digit);
  if (digits == 0 || !skip(number.substr(digits)).empty()) return std::nullopt;
  long value = 0;
  for (char c : number.substr(0, digits)) {
    value = value * 10 + (c - '0');
    if (value > INT16_MAX) return std::nullopt;
  }
  if (value == 0) return std::nullopt;
  return static_cast<std::int16_t>(value);
}

bool is_reply_command(std::string_view text) {
  if (text.empty() || text.front() != '$') return false;
  std::string word;
  nextfield(text.substr(1), word);
  return starts_ignoring_case(word, "MOVE") || starts_ignoring_case(word, "KILL");
}

}  // namespace

std::string brief(std::string_view text) {
  constexpr std::size_t kShown = 80;
  return text.size() <= kShown ? escaped(text) : escaped(text.substr(0, kShown - 3)) + "...";
}

std::string_view skip_chars(std::string_view text, bool utf8) {
  std::size_t i = 0;
  for (;;) {
    if (i < text.size() && is_passed_over(text[i]) && (!utf8 || static_cast<unsigned char>(text[i]) < 0x80)) {
      ++i;
      continue;
    }
    // The same box characters in their UTF-8 forms.
    std::size_t length;
    if (char box = list::utf8_box_char(text.substr(i), length); length > 0 && is_passed_over(box)) {
      i += length;
      continue;
    }
    // Initials count only directly in front of a quote mark.
    std::size_t initials = 0;
    while (initials < 3 && i + initials < text.size() && is_initial(text[i + initials])) ++initials;
    if (initials > 0 && i + initials < text.size() && text[i + initials] == '>') {
      i += initials + 1;
      continue;
    }
    return text.substr(i);
  }
}

namespace {

// The blanks, the size and the date behind a name, as the board's list and
// a report made from the areas write them.
bool size_and_date(std::string_view text, std::size_t& i, bool report) {
  return list::skip_size_and_date(text, i, report);
}

}  // namespace

bool has_file_line_form(std::string_view text) {
  std::size_t i = run_of(text, 0, is_name_char);
  if (i == 0 || i > 8) return false;
  if (i < text.size() && text[i] == '.') {
    std::size_t extension = run_of(text, i + 1, is_name_char);
    if (extension > 3) return false;
    i += 1 + extension;
  }
  return size_and_date(text, i, false);
}

bool has_long_file_line_form(std::string_view text) {
  if (text.starts_with('"') && !begins_with_quoted_name(text)) return false;
  std::size_t i = name_field_length(text);
  constexpr std::size_t kDosName = 12;
  if (i == 0 || (i <= kDosName && !text.starts_with('"'))) return false;
  return size_and_date(text, i, true);
}

bool holds_file_line(std::string_view text) {
  if (!text.empty() && text.front() == '"' && !begins_with_quoted_name(text)) return false;
  std::size_t name_end = name_field_length(text);
  if (name_end == 0 || name_end >= text.size() || !is_blank(text[name_end])) return false;
  constexpr std::size_t kColumn = list::kDescriptionColumn;
  if (name_end < kColumn && text.size() > kColumn && is_blank(text[kColumn - 1]) && !is_blank(text[kColumn]))
    return true;
  return size_and_date(text, name_end, true);
}

std::optional<std::string_view> process_command(file_entry& entry, std::string_view text) {
  std::string word;
  std::string_view description = nextfield(text.substr(1), word);
  if (!description.empty() && description.front() == ',') description.remove_prefix(1);
  description = skip(description);
  if (starts_ignoring_case(word, "MOVE")) {
    // The target stands in the command word: "$MOVE 7,text", never behind the comma.
    std::optional<std::int16_t> target = move_target(word);
    if (!target) return std::nullopt;
    entry.move_to = *target;
    return description;
  }
  if (starts_ignoring_case(word, "KILL")) {
    entry.kill = 1;
    return description;
  }
  return text;
}

void ReplyParser::area_header(std::string_view text) {
  wrapped_name_.clear();
  std::string_view rest = skip(nskip(text));
  if (rest.size() >= kShortestNumbered) {
    std::string_view number = rest.substr(kNumberOffset);
    area_ = read_number16(number);
    area_text_ = skip(nskip(skip(nskip(number))));
  }
  state_ = State::ExpectingFileLine;
}

ReplyParser::ReplyParser(AreaCharsets sets, std::string_view reply, OutcomeSink& outcomes)
    : sets_(std::move(sets)), reply_(reply), outcomes_(&outcomes) {}

std::string ReplyParser::name_shown(std::string_view name) {
  // No more than the console shows, in the reply's set put into the board's.
  constexpr std::size_t kConverted = 320;
  std::size_t unmapped;
  std::string out = brief(converters_.convert(name.substr(0, kConverted), reply_set_, sets_.board(), unmapped));
  if (name.size() > kConverted && !out.ends_with("...")) out += "...";
  return out;
}

void ReplyParser::control_line(std::string_view text) {
  std::optional<std::string_view> name = chrs_name(text);
  if (!name) return;
  std::optional<Charset> set = charset_named(*name);
  if (!set) {
    outcomes_->note({.kind = OutcomeKind::ReplyCharsetUnknown, .name = std::string(*name)});
    set = Charset::CP437;
  }
  reply_set_ = *set;
  named_ = *set;
}

void ReplyParser::line(std::string_view text) {
  if (std::size_t lf = text.find('\n'); lf != std::string_view::npos) text = text.substr(0, lf);
  if (!text.empty() && text.front() == kControl) return control_line(text.substr(1));
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  const std::string_view rest = skip_chars(text, reply_set_ == Charset::Utf8);
  const std::string_view prefix = text.substr(0, text.size() - rest.size());
  const bool quoted = prefix.find('>') != std::string_view::npos;
  std::size_t middle_length = 0;
  const bool header = list::begins_with_box_char(rest, list::kBoxMiddle, middle_length);
  if (rest.empty() || (header && rest.size() == middle_length)) {
    // Under a quoted file line the sysop types the answer directly: an empty
    // line there, or one more of the report's quoted lines, means none came
    // (a greeting or a signature below it is no description).
    if (state_ == State::ExpectingAnswer && quoted_file_lines_ && (rest.empty() || quoted)) no_answer();
    return;
  }
  const bool file_line_form = has_file_line_form(rest) || has_long_file_line_form(rest);
  const bool tail_possible = tail_may_follow_;
  tail_may_follow_ = false;
  // A quoted line of more than about 75 characters comes wrapped by the
  // sysop's editor: its tail is no answer, and the answer stands below it.
  if (state_ == State::ExpectingAnswer && tail_possible && quoted && !header && !file_line_form) return;

  if (state_ == State::ExpectingAnswer) {
    const bool not_typed = header || (quoted && quoted_file_lines_) ||
                           (file_line_form && !is_reply_command(rest));
    if (!not_typed) {
      answer(rest);
      return;
    }
    no_answer();  // and the line is read for what it is
  }
  if (header) {
    area_header(rest);
    box_marks_ = quote_marks(prefix);
    return;
  }
  if (state_ == State::ExpectingFileLine) file_line(rest, prefix, quoted);
}

void ReplyParser::file_line(std::string_view rest, std::string_view prefix, bool quoted) {
  // The report's file lines are quoted as its boxes are: a line behind
  // another quote prefix is other mail quoted below the report, one typed
  // without a quote in a quoted reply the sysop's own text. And a file line
  // holds its columns: a greeting, a signature or a line of other mail does not.
  if (quote_marks(prefix) != box_marks_) {
    wrapped_name_.clear();
    return;
  }
  std::string joined;
  std::string_view text = rest;
  if (!wrapped_name_.empty()) {
    // The tail of a name that the editor wrapped: directly behind its head
    // where it cut the name, else behind the blank it broke the line at and
    // dropped (a long name without quotes that filled the line by itself).
    joined = wrapped_name_ + std::string(rest);
    const std::string apart = wrapped_name_ + " " + std::string(rest);
    if (!wrapped_name_.starts_with('"') && !holds_file_line(joined) && holds_file_line(apart)) joined = apart;
    wrapped_name_.clear();
    text = joined;
  }
  if (opens_a_wrapped_name(text, prefix.size() + text.size())) {
    wrapped_name_ = std::string(text);
    return;
  }
  if (!holds_file_line(text)) return;
  current_.area = area_;
  current_.area_name = area_text_;
  // The whole name: a long one must never be cut into the name of another file.
  current_.name = leading_name(text);
  if (quoted) quoted_file_lines_ = tail_may_follow_ = true;
  state_ = State::ExpectingAnswer;
}

bool ReplyParser::opens_a_wrapped_name(std::string_view text, std::size_t width) const {
  // No name is longer than a file system holds: more is no name cut short.
  constexpr std::size_t kLongestField = 2 * kLongestName + 2;
  if (text.size() > kLongestField) return false;
  if (text.starts_with('"')) return !quoted_length(text);
  // A name without quotes wrapped where it filled the editor's line: one word up to its margin.
  constexpr std::size_t kWrapMargin = 72;
  return width >= kWrapMargin && text.find_first_of(" \t") == std::string_view::npos;
}

void ReplyParser::answer(std::string_view text) {
  if (has_control_byte(current_.name)) {
    // Such a name would act on the sysop's terminal, or make two lines of one in files.bbs.
    return leave({.kind = OutcomeKind::AnswerLeft, .reason = OutcomeReason::NameHasControlByte});
  }
  std::string_view description = text;
  if (text.front() == '$') {
    std::optional<std::string_view> behind = process_command(current_, text);
    if (!behind) {
      return leave({.kind = OutcomeKind::AnswerLeft, .reason = OutcomeReason::TargetAreaUnread, .new_text = brief(text)});
    }
    description = *behind;
  }
  // After the command: a refusal above names the file as the reply spells it.
  if (!name_in_area_set()) return;
  // A moved file's new description is written in the area it goes to.
  const Charset into = sets_.of(current_.move_to ? current_.move_to : current_.area);
  std::size_t unmapped;
  current_.description = converters_.convert(description, reply_set_, into, unmapped);
  if (cut_at_word(current_.description, kLongestDescription))
    outcomes_->note({.kind = OutcomeKind::DescriptionCut,
                     .area = current_.area,
                     .name = current_.name,
                     .count = kLongestDescription,
                     .charset = sets_.of(current_.area)});  // the name as its area spells it
  current_.unmapped = unmapped_note(unmapped, into);
  dl_store(work_, std::move(current_));
  current_ = file_entry{};
  state_ = State::ExpectingFileLine;
}

bool ReplyParser::name_in_area_set() {
  const Charset into = sets_.of(current_.area);
  if (reply_set_ == into) return true;
  // The name is looked up in its area's set, as its files.bbs and the disk spell it.
  std::size_t lost = 0, lost_back = 0;
  std::string name = converters_.convert(current_.name, reply_set_, into, lost);
  if (lost == 0 && converters_.convert(name, into, reply_set_, lost_back) == current_.name && lost_back == 0) {
    current_.name = std::move(name);
    return true;
  }
  leave({.kind = OutcomeKind::AnswerLeft,
         .reason = OutcomeReason::NameNotConverted,
         .from_set = reply_set_,
         .into_set = into});
  return false;
}

void ReplyParser::leave(OutcomeRecord record) {
  record.what = reply_;
  record.area = current_.area;
  record.name = name_shown(current_.name);
  record.charset = sets_.board();
  (record.reason == OutcomeReason::NoAnswer ? notes_.unanswered : notes_.refused).push_back(left_line(record));
  outcomes_->note(record);
  current_ = file_entry{};
  state_ = State::ExpectingFileLine;
}

void ReplyParser::no_answer() { leave({.kind = OutcomeKind::AnswerLeft, .reason = OutcomeReason::NoAnswer}); }

std::string left_line(const OutcomeRecord& r) {
  const char* name = r.name.c_str();
  std::string why;
  switch (r.reason) {
    case OutcomeReason::NoAnswer: return format("No answer for %s - left as it is", name);
    case OutcomeReason::TargetAreaUnread:
      return format("Cannot read the target area of '%s' for %s in area %d - left as it is", r.new_text.c_str(), name,
                    r.area);
    case OutcomeReason::NameHasControlByte:
      why = format("file name '%s' in area %d holds a control byte - left as it is", name, r.area);
      break;
    default:
      why = format("file name '%s' in area %d does not survive the conversion from %s into %s - left as it is", name,
                   r.area, charset_name(r.from_set), charset_name(r.into_set));
  }
  if (!r.what.empty()) return format("Reply %s: %s", r.what.c_str(), why.c_str());
  why[0] = char(std::toupper(static_cast<unsigned char>(why[0])));
  return why;
}

EntryList ReplyParser::finish() {
  if (state_ == State::ExpectingAnswer) no_answer();
  EntryList work = std::move(work_);
  work_.clear();
  current_ = file_entry{};
  state_ = State::BeforeFirstArea;
  quoted_file_lines_ = tail_may_follow_ = false;
  reply_set_ = Charset::CP437;
  named_.reset();
  wrapped_name_.clear();
  area_ = 0;
  area_text_.clear();
  box_marks_.clear();
  return work;
}

ParsedReply parse_reply_text(host::TextReader& body, const AreaCharsets& sets, std::string_view shown,
                             OutcomeSink& outcomes) {
  ParsedReply parsed;
  parsed.stop = until_stopped([&] {
    ReplyParser parser(sets, shown, outcomes);
    // Whole lines: a piece of a long answer must never be taken for a file line.
    std::string line;
    LongLineNote long_lines(body, shown.empty() ? std::string("the reply") : std::string(shown));
    for (std::uint64_t n = 1; body.read_piece(line, std::string::npos); ++n) {
      long_lines.after_read(n);
      parser.line(line);
    }
    if (body.failed()) stop_run(failed_on(StopReason::ReplyTextNotRead, std::string(shown), body.error()));
    parsed.named = parser.named_charset();
    parsed.work = parser.finish();
    parsed.notes = parser.notes();
  });
  return parsed;
}
