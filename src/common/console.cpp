// SPDX-License-Identifier: GPL-2.0-or-later
#include "common/console.h"

#include "common/progress_line.h"

#include <algorithm>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>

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

// The text of a counter: the label, then the count left-aligned in `width`
// columns. The next count of a counter is nearly always one more: then only
// its last digits change, in place.
class CounterText {
 public:
  static constexpr std::size_t kLongestLabel = 32;

  bool holds(std::string_view label, int width) const {
    return used_ && label.size() == label_ && width == width_ && std::memcmp(buf_, label.data(), label_) == 0;
  }

  void set(std::string_view label, unsigned long long count, int width) {
    static constexpr char kPairs[] =
        "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
        "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
        "8081828384858687888990919293949596979899";
    char digits[20];  // from the back, two at a time
    char* const end = digits + sizeof digits;
    char* p = end;
    unsigned long long n = count;
    for (; n >= 100; n /= 100) std::memcpy(p -= 2, kPairs + 2 * (n % 100), 2);
    if (n >= 10)
      std::memcpy(p -= 2, kPairs + 2 * n, 2);
    else
      *--p = char('0' + n);
    const std::size_t d = std::size_t(end - p);
    label_ = std::min(label.size(), kLongestLabel);
    used_ = label_ == label.size();  // a longer label is cut, and then never taken for this one
    width_ = width;
    count_ = count;
    label.copy(buf_, label_);
    std::memcpy(buf_ + label_, p, d);
    digits_end_ = label_ + d;
    size_ = digits_end_;
    if (width > 0 && std::size_t(width) > d) {
      const std::size_t pad = std::min(std::size_t(width) - d, sizeof buf_ - size_);
      std::memset(buf_ + size_, ' ', pad);
      size_ += pad;
    }
  }

  // The next count; false when it has a digit more and needs set().
  bool step() {
    for (char* p = buf_ + digits_end_; p-- != buf_ + label_;) {
      if (*p != '9') {
        ++*p;
        ++count_;
        return true;
      }
      *p = '0';
    }
    return false;
  }

  unsigned long long count() const { return count_; }
  std::string_view text() const { return std::string_view(buf_, size_); }

 private:
  char buf_[kLongestLabel + 20 + 32];  // the label, the digits, the padding
  bool used_ = false;
  std::size_t label_ = 0, digits_end_ = 0, size_ = 0;
  int width_ = 0;
  unsigned long long count_ = 0;
};

// "\rLine " and " Found " come in turns.
CounterText counters[2];
std::size_t next_counter = 0;

// The progress line of a terminal, refreshed at most 20 times a second.
constexpr std::uint64_t kRefreshUs = 1000000 / 20;
ProgressLine terminal_line(kRefreshUs);

std::uint64_t now_us() {
  using namespace std::chrono;
  return std::uint64_t(duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count());
}

void write_progress(std::string_view text) {
  if (!host::console_is_on_terminal()) return host::console_write(1, text);
  const std::string_view out = terminal_line.progress(text, now_us());
  if (!out.empty()) host::console_write(1, out);
}

// Before any other text on a terminal: the figure held back, then the line
// follows the text.
void before_other_text(std::string_view text) {
  if (!host::console_is_on_terminal()) return;
  const std::string_view held = terminal_line.pending();
  if (!held.empty()) host::console_write(1, held);
  terminal_line.written(text);
}

}  // namespace

std::string format(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  std::string s = vformat(fmt, args);
  va_end(args);
  return s;
}

void say(std::string_view text) {
  before_other_text(text);
  host::console_write(1, text);
}

void say_as_is(std::string_view text) {
  before_other_text(text);
  host::console_write_as_is(1, text);
}

void sayf(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  std::string s = vformat(fmt, args);
  va_end(args);
  say(s);
}

void set_quiet(bool quiet) { quiet_run = quiet; }
bool quiet() { return quiet_run; }

void progress(std::string_view text) {
  if (!quiet_run) write_progress(text);
}

void progress(std::string_view label, unsigned long long count, int width) {
  if (quiet_run) return;
  for (CounterText& c : counters)
    if (c.holds(label, width)) {
      if (count == 0 || count != c.count() + 1 || !c.step()) c.set(label, count, width);
      return write_progress(c.text());
    }
  CounterText& c = counters[next_counter];
  next_counter = (next_counter + 1) % std::size(counters);
  c.set(label, count, width);
  write_progress(c.text());
}

void flush_console() {
  before_other_text({});
  host::flush_console();
}

void say_error(std::string_view text) {
  before_other_text(text);
  flush_console();  // keep the order of the two streams on one console
  host::console_write(2, text);
}
