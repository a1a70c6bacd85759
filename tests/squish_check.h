// SPDX-License-Identifier: GPL-2.0-or-later
// A structural check of a Squish base, written apart from the reader and
// sharing none of its code: it reads both files whole and walks them by the
// published layout. "" when the base is sound, else the first fault found.
//
// After a power cut (after_cut), it also accepts the one state that an
// append cut between its last two writes leaves: the header already counts
// the new last frame, whose back link is there, but the frame before it does
// not link forward to it yet.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base_check_bytes.h"

namespace squish_check {

using base_check::slurp;
using base_check::u16;
using base_check::u32;

inline std::uint32_t to_hash(const std::string& to) {
  std::uint32_t h = 0;
  for (char ch : to) {
    unsigned c = static_cast<unsigned char>(ch);
    if (c >= 'A' && c <= 'Z') c += 32;
    h = (h << 4) + c;
    if (std::uint32_t g = h & 0xF0000000u) h |= g | g >> 24;
  }
  return h & 0x7FFFFFFFu;
}

inline std::string check(const std::string& base, bool after_cut = false) {
  const std::string d = slurp(base + ".sqd"), x = slurp(base + ".sqi");
  if (d.size() < 256) return "sqd shorter than its header";
  if (u16(d, 0) != 256 || u16(d, 130) != 28) return "header lengths";
  const std::uint32_t num = u32(d, 4), high = u32(d, 8), uid = u32(d, 20), begin = u32(d, 104), last = u32(d, 108),
                      free_first = u32(d, 112), free_last = u32(d, 116), end = u32(d, 120);
  if (num != high) return "num_msg != high_msg";
  if (end > d.size() || end < 256) return "end_frame outside the file";
  if (x.size() % 12 != 0 || x.size() / 12 < num) return "index size " + std::to_string(x.size()) + " for " + std::to_string(num);
  struct Frame { std::uint32_t next, prev, length, msg_length, clen, type; };
  auto frame = [&](std::uint32_t at, Frame& f) -> std::string {
    if (at < 256 || std::uint64_t(at) + 28 > end) return "frame " + std::to_string(at) + " outside";
    if (u32(d, at) != 0xAFAE4453u) return "frame id at " + std::to_string(at);
    f = Frame{u32(d, at + 4), u32(d, at + 8), u32(d, at + 12), u32(d, at + 16), u32(d, at + 20), u16(d, at + 24)};
    if (std::uint64_t(at) + 28 + f.length > end) return "frame length at " + std::to_string(at);
    if (f.msg_length > f.length) return "msg_length at " + std::to_string(at);
    return "";
  };
  std::vector<std::uint32_t> chain;
  std::set<std::uint32_t> seen;
  std::map<std::uint32_t, std::uint32_t> extent;  // frame -> its end
  for (std::uint32_t at = begin, prev = 0; at != 0;) {
    if (!seen.insert(at).second) return "message chain loops";
    Frame f;
    if (auto e = frame(at, f); !e.empty()) return e;
    if (f.type != 0) return "free frame on the message chain";
    if (f.prev != prev) return "back link at " + std::to_string(at);
    if (f.msg_length < 238 || f.clen > f.msg_length - 238) return "control block at " + std::to_string(at);
    chain.push_back(at);
    extent[at] = at + 28 + f.length;
    prev = at;
    at = f.next;
    if (at == 0 && after_cut && prev != last && last != 0 && !seen.count(last)) {
      Frame l;
      if (frame(last, l).empty() && l.prev == prev) at = last;  // the forward link a cut left out
    }
  }
  if (chain.size() != num) return "chain holds " + std::to_string(chain.size()) + " frames, header counts " + std::to_string(num);
  if ((num == 0) != (last == 0) || (num && chain.back() != last)) return "last_frame";
  std::vector<std::uint32_t> back;
  for (std::uint32_t at = last; at != 0 && back.size() <= num; at = u32(d, at + 8)) back.push_back(at);
  if (std::vector<std::uint32_t>(back.rbegin(), back.rend()) != chain) return "backward chain differs";
  std::uint32_t prev_free = 0;
  for (std::uint32_t at = free_first; at != 0;) {
    if (!seen.insert(at).second) return "free chain loops or crosses the message chain";
    Frame f;
    if (auto e = frame(at, f); !e.empty()) return e;
    if (f.type != 1 || f.prev != prev_free) return "free chain at " + std::to_string(at);
    extent[at] = at + 28 + f.length;
    prev_free = at;
    at = f.next;
  }
  if (prev_free != free_last) return "last_free_frame";
  std::uint32_t reach = 256;
  for (const auto& [at, stop] : extent) {
    if (at < reach) return "frames overlap at " + std::to_string(at);
    reach = stop;
  }
  std::uint32_t last_id = 0;
  for (std::uint32_t k = 0; k < num; ++k) {
    const std::uint32_t ofs = u32(x, k * 12), id = u32(x, k * 12 + 4), hash = u32(x, k * 12 + 8);
    if (ofs != chain[k]) return "index record " + std::to_string(k + 1) + " is not the chain's frame";
    if (id <= last_id || id >= uid) return "UMSGID order at record " + std::to_string(k + 1);
    last_id = id;
    const std::size_t h = ofs + 28;
    if ((u32(d, h) & 0x20000) && u32(d, h + 214) != id) return "frame UMSGID at record " + std::to_string(k + 1);
    std::string to(d.data() + h + 40, 36);
    to = to.substr(0, to.find('\0'));
    if ((hash & 0x7FFFFFFFu) != to_hash(to)) return "hash of record " + std::to_string(k + 1);
  }
  return "";
}

}  // namespace squish_check
