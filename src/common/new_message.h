// SPDX-License-Identifier: GPL-2.0-or-later
// What every new netmail message of ours needs besides its name in the
// netmail directory (netmail_dir.h): its FTS-0001 date, and a MSGID serial
// that no other message of ours carries.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

#include "common/system_files.h"

// The time `now` in local time as FTS-0001 dates a message, for example
// "22 Dec 26  04:00:34" (two blanks between year and time).
std::string date_time(std::time_t now);

// The serial of a new message's MSGID, which the message also carries at
// header offset 176: the time of writing `now`, or one above the highest serial
// of the messages from Tarnel at `own` in the netmail directory, whichever is
// higher. So two messages of ours written in one second, by one program or by
// both, never share a serial while the first is still there to be seen.
std::uint32_t msgid_serial(const std::string& NETMAILpath, const Address& own, std::uint32_t now);
