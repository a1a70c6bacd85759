// SPDX-License-Identifier: GPL-2.0-or-later
#include "common/new_message.h"

#include <cstring>

#include "common/console.h"
#include "common/text.h"
#include "common/msg_header.h"
#include "host/dos_dir.h"
#include "host/raw_file.h"
#include "host/dos_path.h"

std::string date_time(std::time_t now) {
  static const char* const months[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::tm t{};
  // localtime_r gives null when the time has no calendar date it can hold. The month is checked
  // because it indexes the table.
  if (!localtime_r(&now, &t) || t.tm_mon < 0 || t.tm_mon > 11) return std::string();
  // tm_year counts from 1900, so 2026 is 126 and gives 26. Adding 100 keeps years before 1900 from
  // giving a negative remainder.
  return format("%02d %s %02d  %02d:%02d:%02d", t.tm_mday, months[t.tm_mon], (t.tm_year % 100 + 100) % 100,
                t.tm_hour, t.tm_min, t.tm_sec);
}

std::uint32_t msgid_serial(const std::string& NETMAILpath, const Address& own, std::uint32_t now) {
  std::uint32_t serial = now;
  for (const auto& entry : host::find_files(NETMAILpath + "*.MSG", host::Search::OrdinaryFiles)) {
    std::optional<std::string> head = host::read_raw(entry.host_path, msg_header::kSize);
    if (!head || head->size() < msg_header::kSize) continue;
    msg_header h;
    std::memcpy(h.bytes.data(), head->data(), msg_header::kSize);
    // Zone and point of `own` are not compared, only net and node.
    if (!equal_ignoring_case(h.text(msg_header::fromUserName, 36), "Tarnel") ||
        h.word(msg_header::origNet) != own.net || h.word(msg_header::origNode) != own.node)
      continue;
    // With `now` 100, serials 101 and 100 give 102 in either order: each one at or above the
    // running value pushes it one higher.
    std::uint32_t theirs = h.dword(msg_header::fill);
    // One that wrapped round to 0 would repeat the oldest serials.
    if (theirs >= serial && theirs != 0xFFFFFFFFu) serial = theirs + 1;
  }
  return serial;
}
