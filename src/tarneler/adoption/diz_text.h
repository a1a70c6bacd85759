// SPDX-License-Identifier: GPL-2.0-or-later
// The text of a FILE_ID.DIZ or DESC.SDI made into a files.bbs description:
// one line, or one line for each of its lines.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// True when the DIZ, up to its Ctrl-Z, is well-formed UTF-8 that holds at
// least one character of several bytes: it was written in UTF-8, not in code
// page 437 as a DIZ is by convention.
bool diz_is_utf8(std::string_view raw);

// The DIZ read as code page 437 DOS text (a Ctrl-Z ends it, and with it the
// SAUCE record that ANSI art carries behind it): ANSI escape sequences and all
// other control bytes removed, line ends, tabs and CP437's hard blank (0xFF)
// taken as blanks, every run of blanks made one, the ends trimmed; then cut to
// at most `width` characters at the last blank that keeps it within the width
// (a first word longer than the width is cut at the width). Empty when no
// visible character is left. A DIZ in UTF-8 (`utf8`, see diz_is_utf8()) is
// cleaned the same way, its width counted in characters. `cut`, when given,
// is set when the text was cut to the width.
std::string clean_diz(std::string_view raw, std::size_t width, bool utf8 = false, bool* cut = nullptr);

// The DIZ line by line, for a board that shows a description on several
// lines: the text up to a Ctrl-Z, split where a line ends (LF, CR LF or a bare
// CR), each line made clean as above and cut to `width`, but for the blanks in
// front of its text: they stay (one for each blank byte), so that art keeps
// its alignment. Empty lines at the start and the end are dropped, a run of
// them inside becomes one empty line; at most `most` lines are given (an empty
// line that would be the last is not). None when no visible character is left.
// `cut`, when given, is set when a line given was cut to the width.
std::vector<std::string> diz_lines(std::string_view raw, std::size_t width, std::size_t most, bool utf8 = false,
                                   bool* cut = nullptr);
