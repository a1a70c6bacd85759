// The text of a reply: the quoted report with the sysop's answer under each
// file line. Parsing the text into a work list is kept apart from applying it,
// so that what a reply asks for can be seen before anything on disk changes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/system_files.h"
#include "host/dos_file.h"
#include "tarneler/file_entry.h"

// Lines of a reply's text are read in pieces of at most this many characters.
constexpr std::size_t kReplyPiece = 254;

// The text from its first character that is none of those passed over at the
// start of a quoted line: blank, '>' and the box-drawing bytes of an area box
// other than its double vertical line 0xBA.
std::string_view skip_chars(std::string_view text);

// `text` is an answer line that begins with '$'. For $MOVE n[,description]
// sets `move_to`, for $KILL sets `kill`, and gives the description behind the
// command; any other text is no command and comes back whole.
std::string_view process_command(file_entry& entry, std::string_view text);

// Turns the lines of a reply's text, one at a time, into the work list.
class ReplyParser {
 public:
  // One piece of the text as read, with or without its line feed.
  void line(std::string_view piece);
  // The work list. A file line still waiting for its answer is dropped.
  EntryList finish();

 private:
  enum class State { BeforeFirstArea, ExpectingFileLine, ExpectingAnswer };

  void area_header(std::string_view text);

  State state_ = State::BeforeFirstArea;
  std::int16_t area_ = 0;
  std::string area_text_;
  file_entry current_;
  EntryList work_;
};

// Reads a reply's text to its end and gives its work list.
EntryList parse_reply_text(host::TextReader& body);
