#include "host/console_sink.h"

#include <cstdio>

namespace host {
namespace {

void write_plain(int stream, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stream == 2 ? stderr : stdout);
  if (stream == 2) std::fflush(stderr);
}

ConsoleSink& sink() {
  static ConsoleSink s = write_plain;
  return s;
}

}  // namespace

void set_console_sink(ConsoleSink s) { sink() = s ? std::move(s) : ConsoleSink(write_plain); }

ConsoleSink console_sink() { return sink(); }

void console_write(int stream, std::string_view text) { sink()(stream, text); }

void flush_console() { std::fflush(stdout); }

}  // namespace host
