#include "tarneler/reply/reply_parser.h"

#include <cstdint>
#include <new>

#include "common/failure_reason.h"
#include "common/fatal.h"
#include "common/console.h"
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

// Names and answers come from outside: a garbage line can be megabytes long,
// and the console shows no more of it than a sysop can read.
std::string brief(std::string_view text) {
  constexpr std::size_t kShown = 80;
  return text.size() <= kShown ? shown(text) : shown(text.substr(0, kShown - 3)) + "...";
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

std::string_view skip_chars(std::string_view text) {
  std::size_t i = 0;
  for (;;) {
    if (i < text.size() && is_passed_over(text[i])) {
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

bool has_file_line_form(std::string_view text) {
  std::size_t i = run_of(text, 0, is_name_char);
  if (i == 0 || i > 8) return false;
  if (i < text.size() && text[i] == '.') {
    std::size_t extension = run_of(text, i + 1, is_name_char);
    if (extension > 3) return false;
    i += 1 + extension;
  }
  auto blanks_then = [&](auto field) {
    std::size_t blanks = run_of(text, i, is_blank);
    if (blanks == 0) return false;
    i += blanks;
    return field();
  };
  auto size = [&] {
    std::size_t digits = run_of(text, i, is_digit);
    i += digits;
    return digits > 0;
  };
  // The date as the list writes it: 11-20-95, or with the century.
  auto date = [&] {
    for (int part = 0; part < 2; ++part) {
      if (run_of(text, i, is_digit) != 2 || i + 2 >= text.size() || text[i + 2] != '-') return false;
      i += 3;
    }
    std::size_t year = run_of(text, i, is_digit);
    i += year;
    return year == 2 || year == 4;
  };
  return blanks_then(size) && blanks_then(date) && (i == text.size() || is_blank(text[i]));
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
  std::string_view rest = skip(nskip(text));
  if (rest.size() >= kShortestNumbered) {
    std::string_view number = rest.substr(kNumberOffset);
    area_ = read_number16(number);
    area_text_ = std::string(skip(nskip(skip(nskip(number)))));
  }
  state_ = State::ExpectingFileLine;
}

ReplyParser::ReplyParser(Charset board) : board_(board), answers_(Charset::CP437, board) {}

void ReplyParser::control_line(std::string_view text) {
  std::optional<std::string_view> name = chrs_name(text);
  if (!name) return;
  std::optional<Charset> set = charset_named(*name);
  if (!set) {
    sayf("\nCharacter set '%s' of the reply is not known - its text is read as CP437", brief(*name).c_str());
    set = Charset::CP437;
  }
  if (*set != answers_.from()) answers_ = Converter(*set, board_);
}

void ReplyParser::line(std::string_view text) {
  if (std::size_t lf = text.find('\n'); lf != std::string_view::npos) text = text.substr(0, lf);
  if (!text.empty() && text.front() == kControl) return control_line(text.substr(1));
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  const std::string_view rest = skip_chars(text);
  const bool quoted = text.substr(0, text.size() - rest.size()).find('>') != std::string_view::npos;
  std::size_t middle_length = 0;
  const bool header = list::begins_with_box_char(rest, list::kBoxMiddle, middle_length);
  if (rest.empty() || (header && rest.size() == middle_length)) {
    // Under a quoted file line the sysop types the answer directly: an empty
    // line there, or one more of the report's quoted lines, means none came
    // (a greeting or a signature below it is no description).
    if (state_ == State::ExpectingAnswer && quoted_file_lines_ && (rest.empty() || quoted)) no_answer();
    return;
  }
  const bool file_line_form = has_file_line_form(rest);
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
    return;
  }
  if (state_ == State::ExpectingFileLine) {
    // Once the report's lines come quoted, a line typed without a quote is the
    // sysop's own text (a second line of an answer, a greeting), never one of them.
    if (quoted_file_lines_ && !quoted) return;
    current_.area = area_;
    current_.area_name = area_text_;
    // The whole first word: a name too long for 8.3 must be refused, not cut
    // into the name of another file.
    current_.name = std::string(rest.substr(0, rest.find_first_of(" \t")));
    if (quoted) quoted_file_lines_ = tail_may_follow_ = true;
    state_ = State::ExpectingAnswer;
  }
}

void ReplyParser::answer(std::string_view text) {
  std::string_view description = text;
  if (text.front() == '$') {
    std::optional<std::string_view> behind = process_command(current_, text);
    if (!behind) {
      notes_.refused.push_back(format("Cannot read the target area of '%s' for %s in area %d - left as it is",
                                      brief(text).c_str(), brief(current_.name).c_str(), current_.area));
      say("\n" + notes_.refused.back());
      current_ = file_entry{};
      state_ = State::ExpectingFileLine;
      return;
    }
    description = *behind;
  }
  std::size_t unmapped;
  current_.description = answers_.convert(description, unmapped);
  if (cut_at_word(current_.description, kLongestDescription))
    sayf("\nDescription of %s in area %d is longer than %zu characters - cut at a word\n", brief(current_.name).c_str(),
         current_.area, kLongestDescription);
  current_.unmapped = unmapped_note(unmapped, board_);
  dl_store(work_, std::move(current_));
  current_ = file_entry{};
  state_ = State::ExpectingFileLine;
}

void ReplyParser::no_answer() {
  notes_.unanswered.push_back(format("No answer for %s - left as it is", brief(current_.name).c_str()));
  say("\n" + notes_.unanswered.back());
  current_ = file_entry{};
  state_ = State::ExpectingFileLine;
}

EntryList ReplyParser::finish() {
  if (state_ == State::ExpectingAnswer) no_answer();
  EntryList work = std::move(work_);
  work_.clear();
  current_ = file_entry{};
  state_ = State::BeforeFirstArea;
  quoted_file_lines_ = tail_may_follow_ = false;
  answers_ = Converter(Charset::CP437, board_);
  area_ = 0;
  area_text_.clear();
  return work;
}

EntryList parse_reply_text(host::TextReader& body, Charset board, ReplyNotes* notes, std::string_view shown) {
  try {
    ReplyParser parser(board);
    // Whole lines: a piece of a long answer must never be taken for a file line.
    std::string line;
    LongLineNote long_lines(body, shown.empty() ? std::string("the reply") : std::string(shown));
    for (std::uint64_t n = 1; body.read_piece(line, std::string::npos); ++n) {
      long_lines.after_read(n);
      parser.line(line);
    }
    // Half a reply must not be applied and then marked received.
    if (body.failed()) {
      if (shown.empty()) fail("\nError reading the text of the reply\n");
      fail(format("\nError reading the text of the reply %.*s: %s\n", int(shown.size()), shown.data(),
                  failure_reason(shown, body.error()).c_str()));
    }
    EntryList work = parser.finish();
    if (notes) *notes = parser.notes();
    return work;
  } catch (const std::bad_alloc&) {
    fail(kOutOfMemory);
  }
}
