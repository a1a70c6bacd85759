// SPDX-License-Identifier: GPL-2.0-or-later
// The console screen of a DOS text-window kit, on a Linux terminal.
//
// The programs clear the screen, draw one framed title window and hide the
// cursor while they work. On a terminal this is done with the terminal's own
// control sequences; when the output is not a terminal (a log, a pipe, cron,
// TERM=dumb) no control sequence is written and the window comes out as plain
// lines of text. Console text is code page 437; on a UTF-8 console every byte
// from 0x80 is shown as its Unicode character. Files are never converted.
//
// The banner draws through this module; the console asks it whether it shows UTF-8.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace host {

struct TerminalMode {
  bool screen = false;       // control sequences: stdout is a terminal and TERM is not dumb
  bool color = false;        // colours as well: a screen, and NO_COLOR is not set
  bool utf8 = false;         // the locale is UTF-8: console bytes from 0x80 become Unicode
  bool interactive = false;  // stdout is a terminal: each write is pushed out at once
};

// The mode for a stdout that is, or is not, a terminal, from TERM, NO_COLOR and
// the first of LC_ALL, LC_CTYPE and LANG that is set.
TerminalMode terminal_mode(bool stdout_is_terminal);
// The mode of this process's console.
TerminalMode detect_terminal_mode();

// Whether the console shows UTF-8, once videoinit() learnt its mode (or a
// test fixed it); nothing before, when console text goes out as it is.
std::optional<bool> console_shows_utf8();

// The UTF-8 form of one code page 437 byte, and of a whole text. Bytes below
// 0x80 stay as they are: they are ASCII and the console's control characters.
std::string_view cp437_utf8(unsigned char byte);
std::string cp437_to_utf8(std::string_view text);

// The kit. Rows and columns count from 0 at the top left corner of the screen;
// attributes are the display adapter's: low nibble foreground, bits 4-6
// background, bit 7 blink.

// Learns the console's mode and routes all console output through the
// translation of this module. Needed before the other calls.
void videoinit();
// Clears the whole screen and puts the cursor at the top left corner.
void cclrscrn(int attr);
// Draws a bordered window and makes it the active window, with the cursor at
// its first inside position. Border types: 0 single line, 1 double line,
// 2 single horizontal and double vertical, 3 double horizontal and single
// vertical. Gives false, and draws nothing, for a window without an inside or
// an unknown border type.
bool wopen(int srow, int scol, int erow, int ecol, int btype, int battr, int wattr);
// Writes text into the active window from its cursor on, in the window's text
// attribute; what does not fit the rest of the inside row is cut off.
void wputs(std::string_view text);
// Hide and show the cursor. While it is hidden, SIGINT, SIGTERM and SIGHUP
// show it again before they end the program.
void hidecur();
void showcur();

}  // namespace host
