// SPDX-License-Identifier: GPL-2.0-or-later
// A text from outside input shown with its control bytes written out, so that
// the sysop sees what a name holds and a console or message line stays one line.
#pragma once

#include <string>
#include <string_view>

// True when `text` holds a byte 0x01 to 0x1F or 0x7F (or a zero byte).
bool has_control_byte(std::string_view text);

// `text` with \n, \r, \t, \\ and \xNN (lower-case hex) for the other control
// bytes and 0x7F; every other byte as it is.
std::string escaped(std::string_view text);
