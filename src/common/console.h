// Console output of both programs. Everything goes through here so that tests
// can capture it and the terminal layer can translate code page 437.
#pragma once

#include <functional>
#include <string>
#include <string_view>

// printf-style formatting into a string.
std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// A program message on standard output.
void say(std::string_view text);
void sayf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// A progress text: `label`, then `count` left-aligned in `width` columns, as
// printf's "%-4d" would give it, without printf's cost on every line of a list.
// Every counter goes through here: --quiet drops them all.
void progress(std::string_view label, unsigned long long count, int width);
// A progress text without a count ("\rMessage 12.MSG         ").
void progress(std::string_view text);

// --quiet: no progress texts; every other message stays.
void set_quiet(bool quiet);

// The help screen goes to standard error.
void say_error(std::string_view text);

// Pushes buffered standard output to the console.
void flush_console();

// Where console text goes. The default writes the bytes unchanged to
// stdout / stderr; the terminal layer and the tests install their own.
using ConsoleSink = std::function<void(int stream /* 1 or 2 */, std::string_view text)>;
void set_console_sink(ConsoleSink sink);
// The sink in use, so that a layer can pass its output on to it.
ConsoleSink console_sink();

// Collects console output while it lives; restores the previous sink after.
class CapturedConsole {
 public:
  CapturedConsole();
  ~CapturedConsole();
  const std::string& out() const { return out_; }
  const std::string& err() const { return err_; }

 private:
  std::string out_;
  std::string err_;
  ConsoleSink previous_;
};
