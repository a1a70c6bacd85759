// SPDX-License-Identifier: GPL-2.0-or-later
// A structural check of a JAM base, written apart from the reader and
// sharing none of its code: it reads the files whole and walks them by the
// JAM layout. "" when the base is sound, else the first fault found.
//
// After a power cut (after_cut), it also accepts the one state that a change
// cut before its last write leaves: ActiveMsgs one off the active messages
// (an append not yet counted, a delete not yet subtracted), which the next
// change counts anew.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "base_check_bytes.h"

namespace jam_check {

using base_check::slurp;
using base_check::u32;

// Bit by bit, lowering A-Z, seed -1, no final inversion.
inline std::uint32_t lower_crc(const std::string& text) {
  std::uint32_t c = 0xFFFFFFFFu;
  for (char ch : text) {
    unsigned b = static_cast<unsigned char>(ch);
    if (b >= 'A' && b <= 'Z') b += 32;
    c ^= b;
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
  }
  return c;
}

inline std::string check(const std::string& base, bool after_cut = false) {
  const std::string h = slurp(base + ".jhr"), t = slurp(base + ".jdt"), x = slurp(base + ".jdx");
  if (h.size() < 1024 || h.compare(0, 4, std::string("JAM\0", 4)) != 0) return "base header signature";
  if (x.size() % 8) return "index size";
  const std::uint32_t active_said = u32(h, 12), base_num = u32(h, 20);
  std::uint32_t active = 0;
  std::map<std::uint32_t, std::uint32_t> texts;  // offset -> end, of active messages
  for (std::size_t k = 0; k < x.size() / 8; ++k) {
    const std::string at_k = "record " + std::to_string(k);
    const std::uint32_t crc = u32(x, 8 * k), at = u32(x, 8 * k + 4);
    if (crc == 0xFFFFFFFFu && at == 0xFFFFFFFFu) continue;
    if (at < 1024 || std::uint64_t(at) + 76 > h.size()) return at_k + ": header offset outside the .jhr";
    if (h.compare(at, 4, std::string("JAM\0", 4)) != 0) return at_k + ": header signature";
    if ((u32(h, at + 4) & 0xFFFF) != 1) return at_k + ": revision";
    const std::uint32_t sublen = u32(h, at + 8);
    if (std::uint64_t(at) + 76 + sublen > h.size()) return at_k + ": subfields past the .jhr";
    if (u32(h, at + 48) != base_num + k) return at_k + ": MessageNumber";
    const std::uint32_t attr = u32(h, at + 52), ofs = u32(h, at + 60), len = u32(h, at + 64);
    if (std::uint64_t(ofs) + len > t.size()) return at_k + ": text past the .jdt";
    std::string to, msgid;
    bool has_msgid = false;
    std::size_t p = at + 76, stop = at + 76 + sublen;
    while (p < stop) {
      if (stop - p < 8) return at_k + ": subfield header cut";
      const std::uint32_t id = u32(h, p) & 0xFFFF, n = u32(h, p + 4);
      if (n > stop - p - 8) return at_k + ": subfield past its header";
      if (id == 3) to = h.substr(p + 8, n);
      if (id == 4) msgid = h.substr(p + 8, n), has_msgid = true;
      p += 8 + n;
    }
    if (crc != lower_crc(to)) return at_k + ": index CRC of the to-name";
    if (u32(h, at + 16) != (has_msgid ? lower_crc(msgid) : 0xFFFFFFFFu)) return at_k + ": MSGID CRC";
    for (std::size_t link : {24u, 28u, 32u}) {
      const std::uint32_t n = u32(h, at + link);
      if (n != 0 && (n < base_num || n >= base_num + x.size() / 8)) return at_k + ": reply link outside the base";
    }
    if (attr & 0x80000000u) continue;
    ++active;
    if (len) {
      auto next = texts.lower_bound(ofs);
      if (next != texts.end() && next->first < ofs + len) return at_k + ": texts overlap";
      if (next != texts.begin() && std::prev(next)->second > ofs) return at_k + ": texts overlap";
      texts[ofs] = ofs + len;
    }
  }
  if (active_said != active && !(after_cut && active_said + 1 == active) && !(after_cut && active_said == active + 1))
    return "ActiveMsgs " + std::to_string(active_said) + " for " + std::to_string(active) + " active";
  return "";
}

}  // namespace jam_check
