// SPDX-License-Identifier: GPL-2.0-or-later
// Where console text goes. Everything the programs print passes through one
// sink, so that the terminal can translate code page 437 on its way out and
// tests can collect it.
#pragma once

#include <functional>
#include <string_view>

namespace host {

// The default writes the bytes unchanged to stdout / stderr; the terminal and
// the tests install their own.
using ConsoleSink = std::function<void(int stream /* 1 or 2 */, std::string_view text)>;
void set_console_sink(ConsoleSink sink);
// The sink in use, so that a layer can pass its output on to it.
ConsoleSink console_sink();
// True while the sink in use is the default one.
bool console_sink_is_default();

// Text to the sink in use.
void console_write(int stream, std::string_view text);

// Text that is in the console's own set already: a translating sink passes
// it on as it is.
void console_write_as_is(int stream, std::string_view text);
// True while such a text is being written.
bool console_text_is_as_is();

// Pushes buffered standard output to the console.
void flush_console();

// What standard output text the sink in use would hand on to the default
// sink unchanged at this moment. The progress counters come with every line
// of a list of millions: such text goes straight into stdout's buffer, past
// the sink. set_console_sink() makes it All for the default sink and None
// for any other; a sink that passes text on says so itself, whenever that
// changes while it is in use.
enum class Unchanged {
  None,
  Ascii,  // text without a byte from 0x80
  All,
};
void console_passes_unchanged(Unchanged what);

// Whether the text of the sink in use reaches a terminal, where progress
// counters that come faster than anyone can read need not all be written.
// set_console_sink() makes it false; the terminal layer says so once its own
// sink is in use.
void console_on_terminal(bool on);
bool console_is_on_terminal();

}  // namespace host
