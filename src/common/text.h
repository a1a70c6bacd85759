// SPDX-License-Identifier: GPL-2.0-or-later
// The text routines both programs are built on. Texts are bytes in code page
// 437; a blank is a space or a tab and nothing else; case is folded for the
// letters A-Z and a-z only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "host/ascii.h"

// The text from its first character that is neither a space nor a tab.
std::string_view skip(std::string_view p);
// The text from its first space or tab (empty when it has none).
std::string_view nskip(std::string_view p);

// Cuts one field of a comma-separated list into `field` (each '_' written as a
// blank, nothing trimmed) and gives the text behind the comma, or the empty
// end of the text when there was no comma.
std::string_view nextfield(std::string_view p, std::string& field);

// The value of a configuration line: what follows its first word and the
// blanks behind that word.
std::string cfg_string(std::string_view line);

// Capitalises word by word in place: C:\FILES\NEW\LIST.TXT -> C:\Files\New\List.Txt.
void fancy_str(std::string& s);
std::string fancy(std::string s);
// A path as the console shows it: a DOS path capitalised, a host path (one
// that begins with '/') as written, since on the host its case is part of it.
std::string shown_path(std::string_view path);

// Case folding is the host's (host/ascii.h), under the names both programs use.
constexpr char upper_ascii(char c) { return host::ascii::upper(c); }
inline std::string upper_ascii(std::string_view text) { return host::ascii::upper(text); }
using host::ascii::equal_ignoring_case;
using host::ascii::starts_ignoring_case;  // true when `text` begins with `prefix`, case ignored

// A decimal number as atoi reads it (white space, an optional sign, the
// digits up to the first other character; no digits give 0), kept in 16 bits.
std::int16_t read_number16(std::string_view p);

// A name from outside input, fit for the console: control bytes, which would
// act on the terminal, are shown as '?', a tab as the blank it was typed as.
std::string shown(std::string_view name);

// The text without the spaces and tabs at its end.
std::string_view trim_blanks_right(std::string_view p);
