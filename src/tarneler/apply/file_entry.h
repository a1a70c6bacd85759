// SPDX-License-Identifier: GPL-2.0-or-later
// The files the reply processor acts on, and the two lists that hold them.
#pragma once

#include <cstdint>
#include <list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/compact_text.h"

// One file to act on: a new description, a move to another area, or deletion.
struct file_entry {
  std::int16_t area = 0;      // area (1..32767) whose directory holds the file
  std::int16_t move_to = 0;   // target area of a move; 0 = no move
  std::uint16_t kill = 0;     // non-zero = delete
  bool found = false;         // foreign list mode and --archives: a description was found for it
  std::string name;           // the file's name, no directory
  // A reply's work list holds an entry for each answer: the texts that are
  // mostly empty or set once are compact.
  CompactText area_name;      // the area's name from a reply's area box
  std::string description;    // the description to write, kept in full
  CompactText unmapped;       // what the change line says of characters the board's set lacks; empty: none
  // -F and --archives under ContinuationForm: the continuation lines written
  // below the description's line, whole (blanks, mark, text, line feed).
  std::vector<std::string> further;
  // -F and --archives: the description the report shows for the file. Its
  // line is replaced only while it still holds that one.
  std::optional<std::string> reported;
  // The report shows an adopt comment for it: a file of the area without any
  // line is reported so, and gets its line with the description found.
  bool reported_undescribed = false;
};

// What a reply asked for and did not get, in the console's words (without the
// leading line break): the refusals, and the file lines that had no answer.
struct ReplyNotes {
  std::vector<std::string> refused;
  std::vector<std::string> unanswered;
};

// The work list, in creation order; the list owns its entries.
using EntryList = std::list<file_entry>;

// Appends an entry to the work list.
void dl_store(EntryList& work, file_entry entry);

// The start of a line up to its first blank or line feed.
std::string copy_filename(std::string_view line);

// True for a DOS name that can only mean a file inside its area's directory:
// an 8.3-sized name (1 to 12 characters) that is not "." or "..", and that holds
// no '\', '/' or ':' (which would lead out of the directory), and no blank or
// control character (no DOS name holds one; a zero byte would cut it short).
// What an area of long names holds is name_refusal()'s (common/file_name.h).
bool is_plain_name(std::string_view name);
