// SPDX-License-Identifier: GPL-2.0-or-later
// Console output of both programs. Everything goes through here so that tests
// can capture it and the terminal layer can translate code page 437.
#pragma once

#include <string>
#include <string_view>

#include "host/console_sink.h"

// printf-style formatting into a string.
std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// A program message on standard output.
void say(std::string_view text);
void sayf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// A message already in the form the console shows (UTF-8 under a UTF-8
// locale): past the translation of code page 437.
void say_as_is(std::string_view text);

// A progress text: `label`, then `count` left-aligned in `width` columns, as
// printf's "%-4d" would give it, without printf's cost on every line of a list.
// Every counter goes through here: --quiet drops them all. On a terminal the
// line they make is written at most 20 times a second, and what is held back
// before any other text; into a file or a pipe each goes out as it comes.
void progress(std::string_view label, unsigned long long count, int width);
// A progress text without a count ("\rMessage 12.MSG         ").
void progress(std::string_view text);

// --quiet: no progress texts; every other message stays.
void set_quiet(bool quiet);
// True under --quiet: a pass over a list need not see every line to count it.
bool quiet();

// The help screen goes to standard error.
void say_error(std::string_view text);

// Pushes buffered standard output to the console, a progress figure held
// back on a terminal first.
void flush_console();

// The sink that all console text passes through is the host's; its names are
// the same here.
using host::ConsoleSink;
using host::console_sink;
using host::set_console_sink;
