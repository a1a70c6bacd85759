#include "common/console.h"

#include <cstdarg>
#include <cstdio>

namespace {

std::string vformat(const char* fmt, va_list args) {
  char small[256];
  va_list copy;
  va_copy(copy, args);
  int n = std::vsnprintf(small, sizeof small, fmt, copy);
  va_end(copy);
  if (n < 0) return {};
  if (size_t(n) < sizeof small) return std::string(small, size_t(n));
  std::string big(size_t(n) + 1, '\0');
  std::vsnprintf(big.data(), big.size(), fmt, args);
  big.resize(size_t(n));
  return big;
}

bool quiet_run = false;

}  // namespace

std::string format(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  std::string s = vformat(fmt, args);
  va_end(args);
  return s;
}

void say(std::string_view text) { host::console_write(1, text); }

void sayf(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  std::string s = vformat(fmt, args);
  va_end(args);
  say(s);
}

void set_quiet(bool quiet) { quiet_run = quiet; }

void progress(std::string_view text) {
  if (!quiet_run) say(text);
}

void progress(std::string_view label, unsigned long long count, int width) {
  if (quiet_run) return;
  char buf[64];
  std::size_t n = label.copy(buf, 32);
  char digits[24];
  int d = 0;
  do digits[d++] = char('0' + count % 10);
  while ((count /= 10) != 0);
  int total = d > width ? d : width;
  for (int i = 0; i < d; ++i) buf[n + std::size_t(i)] = digits[d - 1 - i];
  for (int i = d; i < total; ++i) buf[n + std::size_t(i)] = ' ';
  say(std::string_view(buf, n + std::size_t(total)));
}

void say_error(std::string_view text) {
  flush_console();  // keep the order of the two streams on one console
  host::console_write(2, text);
}
