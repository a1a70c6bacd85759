// SPDX-License-Identifier: GPL-2.0-or-later
#include "common/netmail_dir.h"

#include <algorithm>
#include <string_view>

#include "common/text.h"
#include "host/dos_dir.h"

namespace {

// The name without its ".MSG" (in any case), or nothing when it has none.
std::string_view number_part(std::string_view name) {
  // Stops at the first ".MSG" wherever it stands, so "12.msg" gives "12". The bound skips names
  // shorter than four characters, which come back whole.
  for (std::size_t i = 0; i + 4 <= name.size(); ++i)
    if (equal_ignoring_case(name.substr(i, 4), ".MSG")) return name.substr(0, i);
  return name;
}

}  // namespace

std::int16_t high_msgnbr(const std::string& dir) {
  std::int16_t highest = 0;
  for (const auto& entry : host::find_files(dir + "*.MSG", host::Search::OrdinaryFiles)) {
    // A number that turns negative in 16 bits, as 40000 does, never exceeds the starting 0.
    std::int16_t n = read_number16(number_part(entry.name));
    if (n > highest) highest = n;
  }
  return highest;
}

std::string NextMessage::path(const std::string& dir, int n) const {
  return dir + std::to_string(n) + (lower_case ? ".msg" : ".MSG");
}

NextMessage next_netmail_message(const std::string& dir) {
  NextMessage next;
  std::int16_t highest = 0;
  bool any = false, all_upper = true;
  for (const auto& entry : host::find_files(dir + "*.MSG", host::Search::OrdinaryFiles)) {
    std::int16_t n = read_number16(number_part(entry.name));
    highest = std::max(highest, n);
    any = true;
    if (!entry.name.ends_with(".MSG")) all_upper = false;
  }
  // An empty directory or one holding only message 1 gives 2. The sum is made in int, so 32767
  // gives 32768 instead of wrapping.
  next.number = std::max(int(highest) + 1, 2);
  // A single "4.Msg" among capitals is enough for lower case.
  next.lower_case = !any || !all_upper;
  return next;
}
