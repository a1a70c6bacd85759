// SPDX-License-Identifier: GPL-2.0-or-later
// The line format shared by the board's file list, the report file, foreign
// lists and the quoted report in a reply.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/charset.h"

namespace list {

// First bytes of the three lines of an area header box (code page 437).
constexpr char kBoxTop = char(0xD6);     // top line
constexpr char kBoxMiddle = char(0xBA);  // middle line: area number and name
constexpr char kBoxBottom = char(0xD3);  // bottom line
// Lines of another list's double-line box, never file lines of a foreign list.
constexpr char kDoubleTop = char(0xC9);
constexpr char kDoubleBottom = char(0xC8);

// The box is drawn in code page 437 bytes or, by lists and editors that work
// in UTF-8, in the same characters' UTF-8 forms; every reader takes both.

// The code page 437 byte of the box character whose UTF-8 form `text` begins
// with, and the form's length in `length`; 0 (and 0) when it begins with none.
char utf8_box_char(std::string_view text, std::size_t& length);

// The first character of a line as a code page 437 byte: a box character in
// its UTF-8 form gives its byte, anything else the line's first byte. The
// line must not be empty.
char leading(std::string_view line);
// The same, inline for the lines of long lists: only a line beginning with
// 0xE2, the first byte of every box character's UTF-8 form, is looked at further.
inline char leading_fast(std::string_view line) { return line[0] == char(0xE2) ? leading(line) : line[0]; }

// True when `text` begins with the box character `box` (a code page 437
// byte) in either form; `length` gets the length of that form.
bool begins_with_box_char(std::string_view text, char box, std::size_t& length);

// A box line as the board writes it: its box characters in their UTF-8 forms
// when `utf8`, else in code page 437 bytes. Everything else stays as it is.
std::string box_line_for(std::string_view line, bool utf8);

// A box line of an area whose texts are in `from` (the area's name in it),
// for a report in `to`: as box_line_for(); into UTF-8 from another set, the
// text between the box characters is converted too.
std::string box_line_in(std::string_view line, Charset from, Charset to, Converters& converters);

// Column of the description in a file line, and of the area number in a middle line.
constexpr std::size_t kDescriptionColumn = 31;
constexpr std::size_t kAreaColumn = 13;

// The description proper behind an optional download counter ("[12]  New
// game" -> "New game"). Called for a description that begins with '['.
// Once called is_downloadcounter.
std::string_view description_behind_counter(std::string_view description);

// The description proper: from its first character other than a blank, and
// behind a download counter there. Lists that put their descriptions a column
// or two further on than column 31 give the same text as the others.
std::string_view description_proper(std::string_view description);

// The description proper of a file line, from its column 31 to its line end;
// empty for a shorter line or one with only blanks there. Where the line's
// name runs past its 12 columns (a long name, a quoted one), behind the
// name's fields instead: its size and date as a report writes them, else
// the blanks behind the name.
std::string_view description_of(std::string_view line);

// Passes `i` over the blanks, the size and the date behind a name in `text`,
// as the board's list writes them: a size of digits, and the date 11-20-95
// or with the century; with `report` as a report made from the areas writes
// them too: a size in kilobytes ("1234567k"), or "missing" and no date.
// False when `text` does not hold them there.
bool skip_size_and_date(std::string_view text, std::size_t& i, bool report);

// True when the description proper begins with one of the adopt comments
// (case ignored): it is still a placeholder. An empty comment ends the table.
bool has_adopt_comment(std::string_view description, const std::vector<std::string_view>& adopt);

// The three lines of area `number`'s box as this system draws it, each ending
// with "\n": a cell of 17 columns with "Area-Number" and the number in four
// (wider from 1000 on, where a blank stands before the number), and a cell
// of 40 for the name, wider for a longer one; a line is at most 79 columns,
// a longer name is cut.
std::string area_box(int number, std::string_view name);
// The same box in UTF-8 for a name in UTF-8, its width and cut counted in
// characters.
std::string area_box_utf8(int number, std::string_view name);

// The area number of a middle line, read from its column 13 (the middle line's
// first character counted as one column in either form).
std::int16_t area_number(std::string_view middle_line);

}  // namespace list
