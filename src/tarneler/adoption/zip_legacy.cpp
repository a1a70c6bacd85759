// SPDX-License-Identifier: GPL-2.0-or-later
#include "tarneler/adoption/zip_legacy.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <queue>
#include <vector>

namespace {

// The packed bits, the first one the lowest bit of the first byte. Past the
// end of the data come zero bits, up to a few bytes' worth; reading further
// than that marks the stream as overrun.
class Bits {
 public:
  Bits(const unsigned char* data, std::size_t size) : p_(data), end_(data + size) {}

  // The next `n` bits (0 to 16) as a number.
  unsigned get(unsigned n) {
    while (count_ < n) {
      std::uint32_t byte = 0;
      if (p_ < end_)
        byte = *p_++;
      else
        ++zeros_;
      buf_ |= byte << count_;
      count_ += 8;
    }
    const unsigned v = unsigned(buf_ & ((1u << n) - 1));
    buf_ >>= n;
    count_ -= n;
    return v;
  }
  bool overrun() const { return zeros_ > kSlack; }

 private:
  static constexpr unsigned kSlack = 4;  // zero bytes that may be looked at behind the end

  const unsigned char* p_;
  const unsigned char* end_;
  std::uint32_t buf_ = 0;  // the bits to come, from the bottom
  unsigned count_ = 0;     // how many of them are data
  unsigned zeros_ = 0;
};

// The output, with the repeats of the LZ77 methods: what lies before its
// start reads as zeros.
class Output {
 public:
  Output(unsigned char* out, std::size_t size) : out_(out), size_(size) {}
  bool full() const { return at_ == size_; }
  void byte(unsigned char c) {
    if (at_ < size_) out_[at_++] = c;
  }
  void repeat(std::size_t distance, std::size_t length) {
    for (; length > 0 && at_ < size_; --length, ++at_) out_[at_] = distance <= at_ ? out_[at_ - distance] : 0;
  }

 private:
  unsigned char* out_;
  std::size_t size_;
  std::size_t at_ = 0;
};

// ------------------------------------------------------------------ shrinking

// Codes 0 to 255 are bytes, 256 is followed by 1 (the codes grow by a bit)
// or 2 (a partial clear); codes from 257 on are made one per code read, from
// the code before and the first byte of this one, in the lowest free place.
constexpr unsigned kShrinkControl = 256;
constexpr unsigned kShrinkFirst = 257;
constexpr unsigned kShrinkCodes = 1u << 13;
constexpr std::uint16_t kFree = 0xFFFF;
constexpr std::uint16_t kNoLeaf = 0xFFFF;

// The made codes. A partial clear frees every made code that no other
// extends; they are kept in a list, so that a clear costs what it frees. A
// freed code keeps its string until its place is taken again: a code made
// on the code read just before a clear is the string that code had.
class ShrinkTable {
 public:
  ShrinkTable() : parent_(kShrinkCodes, kFree), last_(kShrinkCodes), kids_(kShrinkCodes),
                  counted_(kShrinkCodes), free_(kShrinkCodes, true), leaf_at_(kShrinkCodes, kNoLeaf) {}

  bool made(unsigned c) const { return c < kShrinkFirst || !free_[c]; }
  // Whether the code has a string, made now or before a clear.
  bool has_string(unsigned c) const { return c < kShrinkFirst || (c < kShrinkCodes && parent_[c] != kFree); }
  unsigned parent(unsigned c) const { return parent_[c]; }
  unsigned char last(unsigned c) const { return last_[c]; }

  // The code made next: the lowest free one; kShrinkCodes when none is.
  unsigned next() const {
    const unsigned freed = freed_.empty() ? kShrinkCodes : freed_.top();
    return freed < fresh_ ? freed : fresh_;
  }

  void make(unsigned prefix, unsigned char byte) {
    const unsigned c = next();
    if (c == kShrinkCodes) return;  // the table is full
    if (c == fresh_)
      ++fresh_;
    else
      freed_.pop();
    // A prefix that a clear freed just before is no one's parent any more.
    counted_[c] = prefix >= kShrinkFirst && !free_[prefix];
    free_[c] = false;
    parent_[c] = static_cast<std::uint16_t>(prefix);
    last_[c] = byte;
    kids_[c] = 0;
    add_leaf(c);
    if (counted_[c] && kids_[prefix]++ == 0) remove_leaf(prefix);
  }

  void partial_clear() {
    std::vector<std::uint16_t> leaves;
    leaves.swap(leaves_);
    for (std::uint16_t c : leaves) leaf_at_[c] = kNoLeaf;
    for (std::uint16_t c : leaves) {
      const unsigned p = parent_[c];
      free_[c] = true;
      freed_.push(c);
      // Its parent may now be a leaf, for the next clear.
      if (counted_[c] && --kids_[p] == 0) add_leaf(p);
    }
  }

 private:
  void add_leaf(unsigned c) {
    leaf_at_[c] = static_cast<std::uint16_t>(leaves_.size());
    leaves_.push_back(static_cast<std::uint16_t>(c));
  }
  void remove_leaf(unsigned c) {
    const std::uint16_t at = leaf_at_[c];
    if (at == kNoLeaf) return;
    leaves_[at] = leaves_.back();
    leaf_at_[leaves_[at]] = at;
    leaves_.pop_back();
    leaf_at_[c] = kNoLeaf;
  }

  std::vector<std::uint16_t> parent_;
  std::vector<unsigned char> last_;
  std::vector<std::uint16_t> kids_;  // made codes that extend it, where counted
  std::vector<bool> counted_;        // whether it is counted among its parent's kids
  std::vector<bool> free_;
  std::vector<std::uint16_t> leaf_at_;
  std::vector<std::uint16_t> leaves_;
  std::priority_queue<std::uint16_t, std::vector<std::uint16_t>, std::greater<>> freed_;
  unsigned fresh_ = kShrinkFirst;  // this and all above it have never been made
};

bool unshrink(Bits& bits, Output& out, ShrinkClear clear) {
  ShrinkTable table;
  bool just_cleared = false;  // and the code read next makes no code
  std::vector<unsigned char> string(kShrinkCodes + 1);  // a code's bytes, from the back
  unsigned width = 9;
  unsigned prev = bits.get(width);
  if (prev >= kShrinkControl) return false;
  unsigned char first = static_cast<unsigned char>(prev);  // of the string before
  out.byte(first);
  while (!out.full()) {
    const unsigned code = bits.get(width);
    if (bits.overrun()) return false;
    if (code == kShrinkControl) {
      const unsigned what = bits.get(width);
      if (what == 1 && ++width > 13) return false;
      if (what == 2) {
        table.partial_clear();
        just_cleared = clear == ShrinkClear::MakesNoCode;
      }
      continue;  // others mean nothing
    }
    // The string of the code, its last byte first; a code not made yet can
    // only be the one about to be made: the string before and its own first
    // byte.
    std::size_t n = 0;
    unsigned c = code;
    if (!table.made(c)) {
      if (c != table.next() || just_cleared) return false;
      string[n++] = first;
      c = prev;
    }
    while (c >= kShrinkFirst) {
      // No string is longer than the table (a code made on itself would be).
      if (n == kShrinkCodes || !table.has_string(c)) return false;
      string[n++] = table.last(c);
      c = table.parent(c);
    }
    string[n++] = static_cast<unsigned char>(c);
    first = static_cast<unsigned char>(c);
    while (n > 0) out.byte(string[--n]);
    if (!just_cleared) table.make(prev, first);
    just_cleared = false;
    prev = code;
  }
  return true;
}

// ------------------------------------------------------------------- reducing

// Bytes are coded by their follower sets (for each byte, up to 63 bytes that
// may come after it, each sent by its index); the bytes so sent hold the
// repeats: DLE (144), then a byte whose low bits are the length less 3 (all
// ones: a byte of more length follows) and whose high bits are the
// distance's high byte, then the distance's low byte (the distance less 1).
// DLE 0 is the byte DLE itself.
constexpr unsigned kDle = 144;

bool unreduce(unsigned factor, Bits& bits, Output& out) {
  std::array<std::array<unsigned char, 64>, 256> followers;
  std::array<unsigned, 256> count;
  for (int j = 255; j >= 0; --j) {
    count[std::size_t(j)] = bits.get(6);
    for (unsigned i = 0; i < count[std::size_t(j)]; ++i)
      followers[std::size_t(j)][i] = static_cast<unsigned char>(bits.get(8));
  }
  const unsigned length_mask = 0xFFu >> factor;
  unsigned last = 0;
  auto next = [&]() -> int {
    const unsigned n = count[last];
    if (n == 0 || bits.get(1) == 1) {
      last = bits.get(8);
    } else {
      unsigned width = 1;
      while ((1u << width) < n) ++width;
      const unsigned i = bits.get(width);
      if (i >= n) return -1;
      last = followers[last][i];
    }
    return bits.overrun() ? -1 : int(last);
  };
  while (!out.full()) {
    const int c = next();
    if (c < 0) return false;
    if (unsigned(c) != kDle) {
      out.byte(static_cast<unsigned char>(c));
      continue;
    }
    const int v = next();
    if (v < 0) return false;
    if (v == 0) {
      out.byte(kDle);
      continue;
    }
    std::size_t length = unsigned(v) & length_mask;
    if (length == length_mask) {
      const int more = next();
      if (more < 0) return false;
      length += unsigned(more);
    }
    const int low = next();
    if (low < 0) return false;
    const std::size_t distance = (std::size_t(unsigned(v) >> (8 - factor)) << 8) + unsigned(low) + 1;
    out.repeat(distance, length + 3);
  }
  return true;
}

// ------------------------------------------------------------------ imploding

// A Shannon-Fano tree: the lengths of its symbols' codes, given as runs in
// front of the packed bits; the codes are handed out from the longest down
// (within a length from the last symbol), each the one before plus the step
// of the length before, and sent highest bit first.
class ShannonFano {
 public:
  static constexpr unsigned kMaxLength = 16;

  // Reads the tree of `n` symbols from the bytes at `*p` (up to `end`);
  // false when they are cut short, give another number of symbols, or give
  // more codes than the lengths have room for.
  bool read(const unsigned char*& p, const unsigned char* end, unsigned n) {
    if (p == end) return false;
    unsigned runs = unsigned(*p++) + 1;
    std::array<unsigned char, 256> lengths{};
    unsigned k = 0;
    for (; runs > 0; --runs) {
      if (p == end) return false;
      const unsigned length = (*p & 0x0F) + 1u, times = (*p >> 4) + 1u;
      ++p;
      if (k + times > n) return false;
      for (unsigned t = 0; t < times; ++t) lengths[k++] = static_cast<unsigned char>(length);
    }
    if (k != n) return false;
    // The symbols in order of length, stable; codes from the last on.
    count_.fill(0);
    for (unsigned s = 0; s < n; ++s) ++count_[lengths[s]];
    std::array<unsigned, kMaxLength + 2> start{};
    for (unsigned len = 1; len <= kMaxLength; ++len) start[len + 1] = start[len] + count_[len];
    for (unsigned s = 0; s < n; ++s) symbols_[start[lengths[s]]++] = static_cast<unsigned char>(s);
    // Handed out from the last symbol of the longest length: within one
    // length the codes rise as the symbols fall, and each shorter length
    // begins where the longer one ended.
    std::uint32_t code = 0;
    for (unsigned len = kMaxLength; len >= 1; --len) {
      const std::uint32_t step = 1u << (kMaxLength - len);
      if (count_[len] == 0) continue;
      if (code % step != 0) return false;  // not on this length's boundary: no prefix code
      first_[len] = code >> (kMaxLength - len);
      code += count_[len] * step;
      if (code > (1u << kMaxLength)) return false;
    }
    for (unsigned len = 1; len <= kMaxLength; ++len) offset_[len] = start[len] - count_[len];
    return true;
  }

  // The next symbol, or -1 when the bits are no code.
  int decode(Bits& bits) const {
    std::uint32_t v = 0;
    for (unsigned len = 1; len <= kMaxLength; ++len) {
      v = v << 1 | bits.get(1);
      if (count_[len] && v >= first_[len] && v < first_[len] + count_[len]) {
        // The first code of a length belongs to its last symbol.
        const unsigned i = count_[len] - 1 - (v - first_[len]);
        return symbols_[offset_[len] + i];
      }
    }
    return -1;
  }

 private:
  std::array<unsigned, kMaxLength + 1> count_{};
  std::array<std::uint32_t, kMaxLength + 1> first_{};
  std::array<unsigned, kMaxLength + 1> offset_{};  // where a length's symbols begin in symbols_
  std::array<unsigned char, 256> symbols_{};
};

constexpr unsigned kImplodeBigWindow = 0x02;
constexpr unsigned kImplodeLiteralTree = 0x04;

bool explode(unsigned flags, const unsigned char* packed, std::size_t packed_size, Output& out) {
  const unsigned char* p = packed;
  const unsigned char* end = packed + packed_size;
  const bool literal_tree = flags & kImplodeLiteralTree;
  const unsigned low_bits = (flags & kImplodeBigWindow) ? 7 : 6;
  const std::size_t min_length = literal_tree ? 3 : 2;
  ShannonFano literals, lengths, distances;
  if (literal_tree && !literals.read(p, end, 256)) return false;
  if (!lengths.read(p, end, 64) || !distances.read(p, end, 64)) return false;
  Bits bits(p, std::size_t(end - p));
  while (!out.full()) {
    if (bits.get(1) == 1) {
      const int c = literal_tree ? literals.decode(bits) : int(bits.get(8));
      if (c < 0 || bits.overrun()) return false;
      out.byte(static_cast<unsigned char>(c));
      continue;
    }
    const std::size_t low = bits.get(low_bits);
    const int high = distances.decode(bits);
    const int length_code = lengths.decode(bits);
    if (high < 0 || length_code < 0) return false;
    std::size_t length = std::size_t(length_code) + min_length;
    if (length_code == 63) length += bits.get(8);
    if (bits.overrun()) return false;
    out.repeat((std::size_t(high) << low_bits) + low + 1, length);
  }
  return true;
}

}  // namespace

bool is_zip_legacy_method(unsigned method) { return method >= 1 && method <= 6; }

bool zip_legacy_unpack(unsigned method, unsigned flags, const unsigned char* packed, std::size_t packed_size,
                       unsigned char* out, std::size_t original_size, ShrinkClear clear) {
  Output o(out, original_size);
  if (original_size == 0) return is_zip_legacy_method(method);
  if (method == 6) return explode(flags, packed, packed_size, o);
  Bits bits(packed, packed_size);
  bool ok = false;
  if (method == 1)
    ok = unshrink(bits, o, clear);
  else if (method >= 2 && method <= 5)
    ok = unreduce(method - 1, bits, o);
  return ok && !bits.overrun();
}
