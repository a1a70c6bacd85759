// SPDX-License-Identifier: GPL-2.0-or-later
// Message mode of the report generator: process days and the report netmail.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/config.h"
#include "common/netmail_dir.h"  // high_msgnbr
#include "common/new_message.h"  // date_time, msgid_serial
#include "common/system_files.h"

// Non-zero when the local weekday of `now` is among `days`.
std::uint32_t process_day(std::uint32_t days, std::time_t now);

// The current calendar time, seconds since 1970.
std::uint32_t time_data();

// A line of the report file as the message carries it: a box line with its
// box in the board's set (the report file may come from a list drawn in the
// other form), any other line as it is.
std::string report_line_for(std::string_view line, Charset board);

// The control lines of the report message after TOPT and FMPT, without their
// 0x01 and line end: its MSGID with `serial`, its PID and, for a board not in
// code page 437, its CHRS.
std::vector<std::string> report_kludges(const SystemFiles& sys, const Config& cfg, std::uint32_t serial);

// The report file as the message's text, piece by piece as read (each
// whole line with its LF, box lines in the board's set, zero bytes made
// blanks). Ends the run when the report cannot be opened or read.
void for_each_report_piece(const Config& cfg, const std::function<void(const std::string&)>& piece);

// Writes the report file as a new netmail message to the sysop, Private and
// Local, numbered and named as next_netmail_message() says; gives its number.
int write_message(const SystemFiles& sys, const Config& cfg, std::uint32_t now);

// Deletes the report file: once it went out as the message, or when it holds
// nothing. Once called killing.
void delete_report(const Config& cfg);
