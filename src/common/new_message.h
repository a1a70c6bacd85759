// What every new netmail message of ours needs: a file name in the netmail
// directory, its FTS-0001 date, and a MSGID serial that no other message of
// ours carries.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

#include "common/system_files.h"

// The name of a new message: one above the highest number in the netmail
// directory, and never 1 (tossers keep 1.MSG as their high-water mark). In
// lower case, "12.msg", which Linux tossers see and DOS programs see alike,
// unless every message there is named in capitals ("12.MSG").
struct MessageSlot {
  int number = 0;
  bool lower_case = false;
  std::string name() const;  // "12.MSG" or "12.msg"
};
// Ends the run when no 16-bit number is left.
MessageSlot free_message_slot(const std::string& NETMAILpath);
// The slot after `slot`, when another program took its name meanwhile.
MessageSlot next_message_slot(const std::string& NETMAILpath, const MessageSlot& slot);

// The time `now` in local time as FTS-0001 dates a message, for example
// "22 Dec 26  04:00:34" (two blanks between year and time).
std::string date_time(std::time_t now);

// The serial of a new message's MSGID, which the message also carries at
// header offset 176: the time of writing `now`, or one above the highest serial
// of the messages from Tarnel at `own` in the netmail directory, whichever is
// higher. So two messages of ours written in one second, by one program or by
// both, never share a serial while the first is still there to be seen.
std::uint32_t msgid_serial(const std::string& NETMAILpath, const Address& own, std::uint32_t now);
