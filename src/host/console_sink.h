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

// Text to the sink in use.
void console_write(int stream, std::string_view text);

// Pushes buffered standard output to the console.
void flush_console();

}  // namespace host
