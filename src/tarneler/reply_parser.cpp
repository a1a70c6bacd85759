#include "tarneler/reply_parser.h"

#include <new>

#include "common/fatal.h"
#include "common/console.h"
#include "common/list_format.h"
#include "common/text.h"
#include "tarneler/files_bbs.h"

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

constexpr char kControl = 0x01;

// Where an area's number begins in the text behind the middle line's 0xBA
// and the label's first word; shorter texts carry no number.
constexpr std::size_t kNumberOffset = 11;
constexpr std::size_t kShortestNumbered = 16;

}  // namespace

std::string_view skip_chars(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && is_passed_over(text[i])) ++i;
  return text.substr(i);
}

std::string_view process_command(file_entry& entry, std::string_view text) {
  std::string word;
  std::string_view description = nextfield(text.substr(1), word);
  if (!description.empty() && description.front() == ',') description.remove_prefix(1);
  description = skip(description);
  if (starts_ignoring_case(word, "MOVE")) {
    // The target stands in the command word: "$MOVE 7,text", never behind the comma.
    entry.move_to = read_number16(skip(nskip(word)));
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

void ReplyParser::line(std::string_view piece) {
  if (std::size_t lf = piece.find('\n'); lf != std::string_view::npos) piece = piece.substr(0, lf);
  if (!piece.empty() && piece.front() == kControl) return;
  while (!piece.empty() && piece.back() == ' ') piece.remove_suffix(1);
  std::string_view text = skip_chars(piece);
  if (text.empty() || (text.size() == 1 && text.front() == list::kBoxMiddle)) return;

  if (state_ == State::ExpectingAnswer) {
    // Whatever the line holds, it answers the file line above it.
    current_.description = std::string(text.front() == '$' ? process_command(current_, text) : text);
    dl_store(work_, std::move(current_));
    current_ = file_entry{};
    state_ = State::ExpectingFileLine;
    return;
  }
  if (text.front() == list::kBoxMiddle) {
    area_header(text);
    return;
  }
  if (state_ == State::ExpectingFileLine) {
    current_.area = area_;
    current_.area_name = area_text_;
    // The whole first word: a name too long for 8.3 must be refused, not cut
    // into the name of another file.
    current_.name = std::string(text.substr(0, text.find_first_of(" \t")));
    state_ = State::ExpectingAnswer;
  }
}

EntryList ReplyParser::finish() {
  EntryList work = std::move(work_);
  work_.clear();
  current_ = file_entry{};
  state_ = State::BeforeFirstArea;
  area_ = 0;
  area_text_.clear();
  return work;
}

EntryList parse_reply_text(host::TextReader& body) {
  try {
    ReplyParser parser;
    std::string piece;
    while (body.read_piece(piece, kReplyPiece)) parser.line(piece);
    // Half a reply must not be applied and then marked received.
    if (body.failed()) fail("\nError reading the text of the reply\n");
    return parser.finish();
  } catch (const std::bad_alloc&) {
    fail("\nOut of memory - cannot allocate!\n");
  }
}
