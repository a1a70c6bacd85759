// SPDX-License-Identifier: GPL-2.0-or-later
// File names as an area holds them, and how a line of a list writes them.
//
// A DOS area holds 8.3 names; an area on a Linux host holds any single name
// its file system does. A name with a blank or a double quote is written in
// double quotes, an inner quote doubled ("my file.zip", "a""b.zip"), so that
// a line still tells where its name ends.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// The longest name a Linux file system holds, in bytes.
constexpr std::size_t kLongestName = 255;
// The longest DOS name: eight, a dot and three.
constexpr std::size_t kLongestDosName = 12;

// Why `name` cannot name a file inside an area's directory, in words that
// follow the name ("is longer than a DOS name"); nothing for a good name.
// With `long_names` any single name of the file system (1 to 255 bytes, not
// "." or "..", no '/' and no control byte) but one with a '\', which a
// board's paths take for a separator; otherwise a DOS name (at most 12
// characters, no blank or ':' either).
std::optional<std::string> name_refusal(std::string_view name, bool long_names);

// True when `name` is a DOS name as name_refusal() has it.
bool is_dos_name(std::string_view name);

// The name as a line writes it: in double quotes, an inner quote doubled,
// when it holds a blank or a double quote; else as it is (a tab is a
// control byte, which no name of an area holds).
std::string written_name(std::string_view name);

// The length of the name field a line begins with: a name in double quotes
// followed by a blank, a tab, a line feed or the end of the line, both
// quotes counted; else the first word, up to a blank, a tab or a line feed.
std::size_t name_field_length(std::string_view line);

// The name a line begins with: the text of its quoted field, each doubled
// quote as one, else its first word.
std::string leading_name(std::string_view line);

// True when the line begins with a name in double quotes (as
// name_field_length() has it).
bool begins_with_quoted_name(std::string_view line);
