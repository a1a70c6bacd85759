// SPDX-License-Identifier: GPL-2.0-or-later
// The text of a reply: the quoted report with the sysop's answer under each
// file line. Parsing the text into a work list is kept apart from applying it,
// so that what a reply asks for can be seen before anything on disk changes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/charset.h"
#include "common/system_files.h"
#include "host/text_reader.h"
#include "tarneler/apply/file_entry.h"

// The selection looks for the TOPT line among the first lines of a reply in
// pieces of at most this many characters. The parser reads whole lines.
constexpr std::size_t kReplyPiece = 254;

// The text behind the quote prefix and the box drawing at the start of a line.
// Passed over are blanks, the box-drawing bytes of an area box other than its
// double vertical line 0xBA, and quote marks: one '>' or several, directly
// behind up to three letters or digits, the initials of the quoted writer
// (" > ", " T> ", "SS>>", " > T> "). Four letters before a '>' are text.
// In a reply written in UTF-8 (`utf8`) the box comes in its UTF-8 forms only:
// the code page 437 box bytes are there parts of letters (0xD0 leads most of
// the Cyrillic ones) and stay.
std::string_view skip_chars(std::string_view text, bool utf8 = false);

// True when `text` (behind its quote prefix) has the form of a file line of
// the report as the board's list writes it: an 8.3 file name, the size and
// the date "11-20-95", each behind blanks.
bool has_file_line_form(std::string_view text);
// The same for a name longer than a DOS name or one in quotes, with the
// size and the date a report made from the areas writes behind it.
bool has_long_file_line_form(std::string_view text);

// True when `text` (behind its quote prefix) is a file line of the report:
// a name (a first word, however long, or a name in double quotes) and a
// description column. The column is that of the board's list, 31, with a
// blank before it, whatever the list writes between name and description;
// or, as a report made from the areas writes it, behind the name, the size
// (digits, digits and 'k', or "missing") and the date, which a long name
// moves to the right.
bool holds_file_line(std::string_view text);

// `text` is an answer line that begins with '$'. For $MOVE n[,description]
// (n directly behind MOVE or behind a blank or an underscore) sets `move_to`,
// for $KILL sets `kill`, and gives the description behind the command; any
// other text is no command and comes back whole. Nothing, and `entry`
// unchanged, for a $MOVE whose target area cannot be read.
std::optional<std::string_view> process_command(file_entry& entry, std::string_view text);

// Turns the lines of a reply's text, one at a time, into the work list.
// A line the sysop did not type never answers a file line: while an answer is
// expected, an area header line, a line that has the form of a file line and,
// once the reply's file lines have come quoted, a quoted line leave the file
// line without entry (the console names it) and are taken as what they are.
// The one exception is the quoted line directly below a quoted file line that
// is neither a file line nor an area header: the tail of the file line that
// the sysop's editor wrapped, passed over. A file line the editor wrapped
// inside its name (a quoted name not closed on its line, or one word up to
// the editor's margin) is joined with its quoted tail.
// The answers are taken in the set the reply's CHRS control line names (code
// page 437 without one) and put into the set of the area they are written
// in: a file's own, or for a move with a description the target's.
class ReplyParser {
 public:
  // `reply` names the reply on the console lines of refused answers.
  explicit ReplyParser(AreaCharsets sets = {}, std::string_view reply = {});
  // One whole line of the text, with or without its line feed.
  void line(std::string_view text);
  // The work list. A file line still waiting for its answer gets no entry.
  EntryList finish();
  // The console lines of the file lines left without an entry, so far.
  const ReplyNotes& notes() const { return notes_; }
  // The set the reply's CHRS control line named; nothing when it had none.
  std::optional<Charset> named_charset() const { return named_; }

 private:
  enum class State { BeforeFirstArea, ExpectingFileLine, ExpectingAnswer };

  void control_line(std::string_view text);
  void area_header(std::string_view text);
  // A line where a file line is expected: `rest` behind its quote `prefix`.
  void file_line(std::string_view rest, std::string_view prefix, bool quoted);
  void answer(std::string_view text);
  void no_answer();
  void refuse(const std::string& why);
  std::string name_shown(std::string_view name);
  // True when the line, `width` columns with its quote prefix, opens a name
  // that the editor wrapped onto the next line: a quoted one whose closing
  // quote is not on it, or one word that fills the line to the editor's margin.
  bool opens_a_wrapped_name(std::string_view text, std::size_t width) const;
  // Puts the current entry's name into its area's set; false, the entry
  // refused, when it does not come back the same.
  bool name_in_area_set();

  AreaCharsets sets_;
  std::string reply_;
  Charset reply_set_ = Charset::CP437;  // the set the answers come in
  std::optional<Charset> named_;
  Converters converters_;
  std::string wrapped_name_;  // the head of a quoted file line wrapped inside its name
  State state_ = State::BeforeFirstArea;
  bool quoted_file_lines_ = false;
  bool tail_may_follow_ = false;  // the line before was a quoted file line
  std::int16_t area_ = 0;
  CompactText area_text_;  // shared by the entries of its box
  std::string box_marks_;  // the quote prefix of the last area box, blanks not counted
  file_entry current_;
  EntryList work_;
  ReplyNotes notes_;
};

// Reads a reply's text to its end and gives its work list, its answers in
// their areas' sets; `notes`, when given, receives the lines of the file lines
// left without an entry; `shown` names the reply when its reading fails;
// `named`, when given, the set its CHRS line named.
EntryList parse_reply_text(host::TextReader& body, const AreaCharsets& sets = {}, ReplyNotes* notes = nullptr,
                           std::string_view shown = {}, std::optional<Charset>* named = nullptr);
