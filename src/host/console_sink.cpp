// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/console_sink.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace host {
namespace {

void write_plain(int stream, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stream == 2 ? stderr : stdout);
  if (stream == 2) std::fflush(stderr);
}

struct Console {
  ConsoleSink sink = write_plain;
  Unchanged unchanged = Unchanged::All;
  bool on_terminal = false;
  bool as_is = false;
};

Console& console() {
  static Console c;
  return c;
}

bool is_default(const ConsoleSink& s) {
  using Plain = void (*)(int, std::string_view);
  const Plain* f = s.target<Plain>();
  return f && *f == write_plain;
}

template <class Word>
Word load(const char* p) {
  Word w;
  std::memcpy(&w, p, sizeof w);
  return w;
}

// A word at a time, the last one overlapping the one before: the texts that
// come this way are a dozen bytes long.
bool is_ascii(std::string_view text) {
  const char* p = text.data();
  std::size_t n = text.size();
  std::uint64_t any = 0;
  if (n >= 8) {
    for (; n > 8; p += 8, n -= 8) any |= load<std::uint64_t>(p);
    any |= load<std::uint64_t>(p + n - 8);
  } else if (n >= 4) {
    any = load<std::uint32_t>(p) | load<std::uint32_t>(p + n - 4);
  } else {
    for (; n > 0; ++p, --n) any |= static_cast<unsigned char>(*p);
  }
  return (any & 0x8080808080808080ull) == 0;
}

// Into stdout's buffer. The C library's own putc does this much inline; its
// fwrite takes a dozen times as long for a text of a dozen bytes.
void put_stdout(std::string_view text) {
  if (text.empty()) return;  // before its first write stdout has no buffer to copy nothing into
#if defined(__GLIBC__)
  FILE* out = stdout;
  if (std::size_t(out->_IO_write_end - out->_IO_write_ptr) >= text.size()) {
    std::memcpy(out->_IO_write_ptr, text.data(), text.size());
    out->_IO_write_ptr += text.size();
    return;
  }
#endif
  fwrite_unlocked(text.data(), 1, text.size(), stdout);
}

// A log or a pipe takes the progress counters of a long list in large
// writes rather than in one of a few kilobytes each. This runs before main,
// before anything can have been written to stdout.
struct LargeStdoutBuffer {
  static inline char buffer[1 << 16];
  LargeStdoutBuffer() {
    if (::isatty(STDOUT_FILENO) != 1) std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
  }
} large_stdout_buffer;

}  // namespace

void set_console_sink(ConsoleSink s) {
  Console& c = console();
  c.sink = s ? std::move(s) : ConsoleSink(write_plain);
  c.unchanged = is_default(c.sink) ? Unchanged::All : Unchanged::None;
  c.on_terminal = false;
}

ConsoleSink console_sink() { return console().sink; }

bool console_sink_is_default() { return is_default(console().sink); }

void console_passes_unchanged(Unchanged what) { console().unchanged = what; }

void console_on_terminal(bool on) { console().on_terminal = on; }

bool console_is_on_terminal() { return console().on_terminal; }

void console_write(int stream, std::string_view text) {
  Console& c = console();
  if (stream == 1 && (c.unchanged == Unchanged::All || (c.unchanged == Unchanged::Ascii && is_ascii(text)))) {
    put_stdout(text);
    return;
  }
  c.sink(stream, text);
}

void console_write_as_is(int stream, std::string_view text) {
  Console& c = console();
  c.as_is = true;
  console_write(stream, text);
  c.as_is = false;
}

bool console_text_is_as_is() { return console().as_is; }

void flush_console() { std::fflush(stdout); }

}  // namespace host
