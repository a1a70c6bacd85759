// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/terminal.h"

#include <signal.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "host/ascii.h"
#include "host/console_sink.h"
#include "host/signals.h"

namespace host {
namespace {

// Code page 437, bytes 0x80 to 0xFF.
constexpr std::array<char16_t, 128> kCp437 = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

struct Utf8Char {
  char bytes[3];
  unsigned char length;
};

constexpr std::array<Utf8Char, 128> make_utf8_table() {
  std::array<Utf8Char, 128> table{};
  for (std::size_t i = 0; i < kCp437.size(); ++i) {
    unsigned c = kCp437[i];
    if (c < 0x800) {
      table[i] = {{char(0xC0 | (c >> 6)), char(0x80 | (c & 0x3F)), 0}, 2};
    } else {
      table[i] = {{char(0xE0 | (c >> 12)), char(0x80 | ((c >> 6) & 0x3F)), char(0x80 | (c & 0x3F))}, 3};
    }
  }
  return table;
}
constexpr std::array<Utf8Char, 128> kUtf8 = make_utf8_table();

struct Border {
  char top_left, horizontal, top_right, vertical, bottom_left, bottom_right;
};
constexpr Border kBorders[] = {
    {'\xDA', '\xC4', '\xBF', '\xB3', '\xC0', '\xD9'},  // single
    {'\xC9', '\xCD', '\xBB', '\xBA', '\xC8', '\xBC'},  // double
    {'\xD6', '\xC4', '\xB7', '\xBA', '\xD3', '\xBD'},  // single horizontal, double vertical
    {'\xD5', '\xCD', '\xB8', '\xB3', '\xD4', '\xBE'},  // double horizontal, single vertical
};

struct Window {
  bool open = false;
  int ecol = 0;            // the right border's column
  int wattr = 0;
  int crow = 0, ccol = 0;  // the window's cursor, in screen coordinates
};

struct Screen {
  TerminalMode mode;
  bool ready = false;
  Window window;
  // Without a terminal the screen is drawn into these rows, which go out as
  // plain lines in front of the next console text.
  std::vector<std::string> rows;
  int cursor_row = 0;
  bool rows_pending = false;
  // After the rows went out, the output stands at the end of the last row while
  // the cursor of the screen may still be on a row above it.
  bool on_rows = false;
  int rows_below_cursor = 0;
  std::chrono::steady_clock::time_point last_push;
};

Screen& screen() {
  static Screen s;
  return s;
}

std::optional<TerminalMode>& fixed_mode() {
  static std::optional<TerminalMode> m;
  return m;
}

// ---- cursor and signals -------------------------------------------------

constexpr const char kShowCursor[] = "\x1b[?25h";
constexpr const char kHideCursor[] = "\x1b[?25l";

volatile std::sig_atomic_t cursor_hidden = 0;

void write_now(const char* seq, std::size_t n) {
  ssize_t w = ::write(STDOUT_FILENO, seq, n);
  (void)w;  // nothing more can be done on a terminal that is gone
}

// Runs when a signal ends the program: a hidden cursor is shown again.
void show_hidden_cursor() {
  if (cursor_hidden) write_now(kShowCursor, sizeof kShowCursor - 1);
}

// Ctrl-Z: the shell gets its cursor back while the run is stopped, and the
// run hides it again when it goes on.
void stop_with_cursor(int) {
  int saved_errno = errno;
  show_hidden_cursor();
  struct sigaction dfl {}, mine {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(SIGTSTP, &dfl, &mine);
  sigset_t tstp;
  sigemptyset(&tstp);
  sigaddset(&tstp, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &tstp, nullptr);
  raise(SIGTSTP);  // stopped here until SIGCONT
  sigaction(SIGTSTP, &mine, nullptr);
  if (cursor_hidden) write_now(kHideCursor, sizeof kHideCursor - 1);
  errno = saved_errno;
}

void catch_stop_signal() {
  static bool done = false;
  if (done) return;
  done = true;
  struct sigaction old {};
  if (sigaction(SIGTSTP, nullptr, &old) != 0 || (old.sa_flags & SA_SIGINFO) || old.sa_handler != SIG_DFL) return;
  struct sigaction act {};
  act.sa_handler = stop_with_cursor;
  sigemptyset(&act.sa_mask);
  sigaction(SIGTSTP, &act, nullptr);
}

// ---- control sequences --------------------------------------------------

// Select Graphic Rendition for an adapter attribute. Attribute 0, black on
// black, is the blank screen: today that is the terminal's own colours, in
// which the programs' ordinary output is written too.
std::string sgr(int attr) {
  if (!screen().mode.color) return {};
  if (attr == 0) return "\x1b[0m";
  static constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};  // adapter colour order -> ANSI
  int fg = attr & 0x0F, bg = (attr >> 4) & 0x07;
  std::string s = "\x1b[0;";
  if (attr & 0x80) s += "5;";
  s += std::to_string((fg & 8 ? 90 : 30) + kAnsi[fg & 7]);
  s += ';';
  s += std::to_string(40 + kAnsi[bg]);
  s += 'm';
  return s;
}

// The kit's own output reaches the terminal at once.
void emit(const std::string& text) {
  console_write(1, text);
  if (screen().mode.interactive) flush_console();
}

std::string sgr_reset() { return screen().mode.color ? "\x1b[0m" : ""; }

std::string cursor_to(int row, int col) {
  return "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(col + 1) + "H";
}

// ---- plain rows -----------------------------------------------------------

// Plain rows wait to go out in front of the next console text: from now on
// every text has to pass the translation.
void rows_wait() {
  screen().rows_pending = true;
  console_passes_unchanged(Unchanged::None);
}

void put_plain(int row, int col, std::string_view text) {
  Screen& s = screen();
  if (s.rows.size() <= std::size_t(row)) s.rows.resize(std::size_t(row) + 1);
  std::string& r = s.rows[std::size_t(row)];
  if (r.size() < std::size_t(col) + text.size()) r.resize(std::size_t(col) + text.size(), ' ');
  r.replace(std::size_t(col), text.size(), text);
}

// The plain rows that have to go out before `text`, as one text. The line
// breaks at the start of `text` that only move the cursor down over rows
// already written are passed over; text that would land on those rows starts
// on a line of its own below them.
std::string plain_rows_before(std::string_view& text) {
  Screen& s = screen();
  std::string out;
  if (s.rows_pending) {
    s.rows_pending = false;
    for (std::size_t i = 0; i < s.rows.size(); ++i) {
      if (i) out += '\n';
      std::string_view r = s.rows[i];
      while (!r.empty() && r.back() == ' ') r.remove_suffix(1);
      out += r;
    }
    s.on_rows = !s.rows.empty();
    s.rows_below_cursor = int(s.rows.size()) - 1 - s.cursor_row;
    s.rows.clear();
  }
  while (s.on_rows && !text.empty()) {
    if (text.front() != '\n') {
      out += '\n';
      s.on_rows = false;
    } else if (s.rows_below_cursor > 0) {
      text.remove_prefix(1);
      --s.rows_below_cursor;
    } else {
      s.on_rows = false;  // this line break ends the last row
    }
  }
  return out;
}

// ---- the console sink -------------------------------------------------------

constexpr auto kProgressInterval = std::chrono::milliseconds(40);

// Console text in UTF-8, into `out`, which is reused from call to call.
void append_utf8(std::string& out, std::string_view text) {
  for (char c : text) {
    auto b = static_cast<unsigned char>(c);
    if (b < 0x80)
      out += c;
    else
      out += cp437_utf8(b);
  }
}

// Tells the console what the translation, while it is the sink in use,
// passes on unchanged now: off a terminal, once no plain rows wait, the text
// that needs no translation.
void tell_unchanged(bool inner_is_default) {
  const Screen& s = screen();
  const bool passes = inner_is_default && !s.mode.interactive && !s.rows_pending && !s.on_rows;
  console_passes_unchanged(!passes ? Unchanged::None : s.mode.utf8 ? Unchanged::Ascii : Unchanged::All);
}

struct ConsoleTranslation {
  ConsoleSink inner;
  bool inner_is_default = false;

  void operator()(int stream, std::string_view text) const {
    Screen& s = screen();
    std::string rows = plain_rows_before(text);
    if (!rows.empty()) put(1, rows);
    if (!text.empty()) put(stream, text);
    // What is printed shows at once, as on the DOS console; the progress
    // pieces that come with every line of a list, which hold no line break,
    // are pushed out a few dozen times a second.
    if (s.mode.interactive) {
      bool line_break = text.find('\n') != std::string_view::npos || !rows.empty();
      auto now = std::chrono::steady_clock::now();
      if (line_break || now - s.last_push >= kProgressInterval) {
        flush_console();
        s.last_push = now;
      }
    }
    tell_unchanged(inner_is_default);
  }

  void put(int stream, std::string_view text) const {
    if (!screen().mode.utf8 || console_text_is_as_is()) return inner(stream, text);
    static std::string translated;
    translated.clear();
    append_utf8(translated, text);
    inner(stream, translated);
  }
};

bool locale_is_utf8() {
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* v = std::getenv(name);
    if (!v || !*v) continue;
    std::string lower;
    for (const char* p = v; *p; ++p) lower += ascii::lower(*p);
    return lower.find("utf-8") != std::string::npos || lower.find("utf8") != std::string::npos;
  }
  return false;
}

}  // namespace

TerminalMode terminal_mode(bool stdout_is_terminal) {
  TerminalMode m;
  m.interactive = stdout_is_terminal;
  const char* term = std::getenv("TERM");
  m.screen = stdout_is_terminal && term && *term && std::strcmp(term, "dumb") != 0;
  const char* no_color = std::getenv("NO_COLOR");
  m.color = m.screen && !(no_color && *no_color);
  m.utf8 = locale_is_utf8();
  return m;
}

std::optional<bool> console_shows_utf8() {
  if (screen().ready) return screen().mode.utf8;
  if (fixed_mode()) return fixed_mode()->utf8;
  return std::nullopt;
}

TerminalMode detect_terminal_mode() { return terminal_mode(::isatty(STDOUT_FILENO) == 1); }

// The tests' hold on the screen state (declared in tests/terminal_fixture.h).
void fix_terminal_mode(std::optional<TerminalMode> mode) {
  cursor_hidden = 0;
  screen() = Screen{};
  fixed_mode() = mode;
}

std::string_view cp437_utf8(unsigned char byte) {
  static const std::array<char, 128> ascii = [] {
    std::array<char, 128> a{};
    for (std::size_t i = 0; i < a.size(); ++i) a[i] = char(i);
    return a;
  }();
  if (byte < 0x80) return std::string_view(&ascii[byte], 1);
  const Utf8Char& u = kUtf8[byte - 0x80];
  return std::string_view(u.bytes, u.length);
}

std::string cp437_to_utf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  append_utf8(out, text);
  return out;
}

void videoinit() {
  Screen& s = screen();
  s.mode = fixed_mode() ? *fixed_mode() : detect_terminal_mode();
  s.ready = true;
  s.window = Window{};
  ConsoleSink current = console_sink();
  // A second call must not translate twice.
  const auto* ours = current.target<ConsoleTranslation>();
  ConsoleTranslation translation =
      ours ? *ours : ConsoleTranslation{std::move(current), console_sink_is_default()};
  const bool inner_is_default = translation.inner_is_default;
  set_console_sink(std::move(translation));
  tell_unchanged(inner_is_default);
  console_on_terminal(s.mode.interactive);
}

void cclrscrn(int attr) {
  Screen& s = screen();
  if (!s.ready) return;
  s.window = Window{};
  if (s.mode.screen) {
    emit(sgr(attr) + "\x1b[H\x1b[2J" + sgr_reset());
  } else {
    s.rows.clear();
    s.cursor_row = 0;
    rows_wait();
    s.on_rows = false;
  }
}

bool wopen(int srow, int scol, int erow, int ecol, int btype, int battr, int wattr) {
  Screen& s = screen();
  if (!s.ready) return false;
  if (srow < 0 || scol < 0 || erow < srow + 2 || ecol < scol + 2) return false;
  if (btype < 0 || btype >= int(std::size(kBorders))) return false;
  const Border& b = kBorders[btype];
  const std::size_t inside = std::size_t(ecol - scol - 1);
  const std::string top = b.top_left + std::string(inside, b.horizontal) + b.top_right;
  const std::string bottom = b.bottom_left + std::string(inside, b.horizontal) + b.bottom_right;

  if (s.mode.screen) {
    std::string out = cursor_to(srow, scol) + sgr(battr) + top;
    for (int r = srow + 1; r < erow; ++r)
      out += cursor_to(r, scol) + sgr(battr) + b.vertical + sgr(wattr) + std::string(inside, ' ') + sgr(battr) +
             b.vertical;
    out += cursor_to(erow, scol) + sgr(battr) + bottom + sgr_reset() + cursor_to(srow + 1, scol + 1);
    emit(out);
  } else {
    put_plain(srow, scol, top);
    for (int r = srow + 1; r < erow; ++r)
      put_plain(r, scol, b.vertical + std::string(inside, ' ') + b.vertical);
    put_plain(erow, scol, bottom);
    rows_wait();
    s.cursor_row = srow + 1;
  }
  s.window = Window{true, ecol, wattr, srow + 1, scol + 1};
  return true;
}

void wputs(std::string_view text) {
  Screen& s = screen();
  Window& w = s.window;
  if (!s.ready || !w.open) return;
  std::string_view fits = text.substr(0, std::size_t(w.ecol - w.ccol));
  if (s.mode.screen) {
    emit(cursor_to(w.crow, w.ccol) + sgr(w.wattr) + std::string(fits) + sgr_reset());
  } else {
    put_plain(w.crow, w.ccol, fits);
    rows_wait();
    s.cursor_row = w.crow;
  }
  w.ccol += int(fits.size());
}

void hidecur() {
  Screen& s = screen();
  if (!s.ready || !s.mode.screen) return;
  at_ending_signal(show_hidden_cursor);
  catch_stop_signal();
  cursor_hidden = 1;
  emit(kHideCursor);
}

void showcur() {
  Screen& s = screen();
  if (!s.ready || !s.mode.screen) return;
  emit(kShowCursor);
  cursor_hidden = 0;
}

}  // namespace host
