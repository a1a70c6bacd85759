// SPDX-License-Identifier: GPL-2.0-or-later
#include "tarneler/adoption/arj_unpack.h"

#include <array>
#include <cstring>

namespace {

// The packed bits, the first one the highest bit of the first byte. Past the
// end of the data come zero bits, up to a few bytes' worth; reading further
// than that marks the stream as overrun.
class Bits {
 public:
  Bits(const unsigned char* data, std::size_t size) : p_(data), end_(data + size) { refill(); }

  // The next 16 bits, not consumed.
  unsigned peek16() {
    if (count_ < 16) refill();
    return unsigned(buf_ >> 48);
  }
  void skip(unsigned n) {
    if (count_ < n) refill();
    buf_ <<= n;
    count_ -= n;
  }
  // The next `n` bits (0 to 16) as a number.
  unsigned get(unsigned n) {
    if (n == 0) return 0;
    const unsigned v = peek16() >> (16 - n);
    skip(n);
    return v;
  }
  bool overrun() const { return zeros_ > kSlack; }

 private:
  static constexpr unsigned kSlack = 16;  // zero bytes that may be looked at behind the end

  void refill() {
    while (count_ <= 56) {
      std::uint64_t byte = 0;
      if (p_ < end_)
        byte = *p_++;
      else
        ++zeros_;
      buf_ |= byte << (56 - count_);
      count_ += 8;
    }
  }

  const unsigned char* p_;
  const unsigned char* end_;
  std::uint64_t buf_ = 0;  // the bits to come, from the top
  unsigned count_ = 0;     // how many of them are data
  unsigned zeros_ = 0;
};

constexpr unsigned kMaxCodeLength = 16;

// A prefix code given by the lengths of its symbols' codes: the codes are
// handed out in the order of their length, and of the symbols within one
// length. Codes of up to kFastBits bits are found by one look in a table,
// longer ones by their length.
class PrefixCode {
 public:
  static constexpr unsigned kFastBits = 10;
  static constexpr unsigned kMaxSymbols = 512;

  // False when the lengths do not make a complete code. A code of no symbols
  // is taken; nothing can be read with it.
  bool build(const unsigned char* lengths, unsigned n) {
    single_ = -1;
    std::array<unsigned, kMaxCodeLength + 1> count{};
    for (unsigned s = 0; s < n; ++s) {
      if (lengths[s] > kMaxCodeLength) return false;
      ++count[lengths[s]];
    }
    count[0] = 0;
    std::uint32_t room = 0;  // of the 2^16 code space, as left-aligned codes
    for (unsigned len = 1; len <= kMaxCodeLength; ++len) room += count[len] << (kMaxCodeLength - len);
    fast_.fill(kNone);
    if (room == 0) {
      for (unsigned len = 0; len <= kMaxCodeLength; ++len) count_[len] = 0;
      return true;
    }
    if (room != 1u << kMaxCodeLength) return false;
    // The first code of each length, right-aligned, and where its symbols
    // begin in the sorted list.
    std::array<unsigned, kMaxCodeLength + 2> next{};
    unsigned code = 0, at = 0;
    for (unsigned len = 1; len <= kMaxCodeLength; ++len) {
      first_[len] = code;
      start_[len] = at;
      count_[len] = count[len];
      next[len] = code;
      at += count[len];
      code = (code + count[len]) << 1;
    }
    std::array<unsigned, kMaxCodeLength + 1> placed{};
    for (unsigned s = 0; s < n; ++s) {
      const unsigned len = lengths[s];
      if (len == 0) continue;
      sorted_[start_[len] + placed[len]++] = std::uint16_t(s);
      const unsigned c = next[len]++;
      if (len <= kFastBits) {
        const unsigned shift = kFastBits - len;
        const std::uint16_t entry = std::uint16_t(s << 5 | len);
        for (unsigned i = c << shift, e = (c + 1) << shift; i < e; ++i) fast_[i] = entry;
      }
    }
    return true;
  }

  // A code of one symbol, read with no bits at all.
  void single(unsigned symbol) { single_ = int(symbol); }

  // The next symbol, or -1 when the bits are no code.
  int read(Bits& in) const {
    if (single_ >= 0) return single_;
    const unsigned v = in.peek16();
    const std::uint16_t e = fast_[v >> (kMaxCodeLength - kFastBits)];
    if (e != kNone) {
      in.skip(e & 31);
      return e >> 5;
    }
    for (unsigned len = kFastBits + 1; len <= kMaxCodeLength; ++len) {
      const unsigned offset = (v >> (kMaxCodeLength - len)) - first_[len];
      if (offset < count_[len]) {
        in.skip(len);
        return sorted_[start_[len] + offset];
      }
    }
    return -1;
  }

 private:
  static constexpr std::uint16_t kNone = 0xFFFF;
  int single_ = -1;
  std::array<std::uint16_t, 1u << kFastBits> fast_{};  // symbol << 5 | length
  std::array<unsigned, kMaxCodeLength + 1> first_{}, start_{}, count_{};
  std::array<std::uint16_t, kMaxSymbols> sorted_{};
};

// Methods 1 to 3. Each block begins with its count of codes and three code
// tables: that of the lengths of the literal-and-length codes, those codes,
// and the distance codes.
constexpr std::size_t kWindow = 26624;
constexpr unsigned kMinMatch = 3;
constexpr unsigned kLiteralsAndLengths = 256 + 256 + 2 - kMinMatch;  // 510
constexpr unsigned kDistanceCodes = 17;
constexpr unsigned kLengthCodes = 19;  // the code of the literal-and-length code lengths

class BlockDecoder {
 public:
  explicit BlockDecoder(Bits& in) : in_(in) {}

  bool unpack(unsigned char* out, std::size_t size) {
    std::size_t at = 0;
    unsigned left = 0;  // codes left in the block
    while (at < size) {
      if (left == 0) {
        left = in_.get(16);
        if (left == 0) left = 1u << 16;  // the count wraps
        if (!read_small_code(length_code_, kLengthCodes, 5, 3) || !read_main_code() ||
            !read_small_code(distance_code_, kDistanceCodes, 5, -1))
          return false;
      }
      --left;
      const int c = main_code_.read(in_);
      if (c < 0 || in_.overrun()) return false;
      if (c < 256) {
        out[at++] = static_cast<unsigned char>(c);
        continue;
      }
      const std::size_t length = std::size_t(c) - 256 + kMinMatch;
      int d = distance_code_.read(in_);
      if (d < 0) return false;
      std::size_t distance = 1;
      if (d > 0) distance += (std::size_t(1) << (d - 1)) + in_.get(unsigned(d - 1));
      if (distance > at || distance > kWindow) return false;
      const std::size_t end = at + length < size ? at + length : size;
      for (; at < end; ++at) out[at] = out[at - distance];
    }
    return !in_.overrun();
  }

 private:
  // The code of the length code or of the distances: `n` entries at most,
  // their count in `count_bits`; lengths of 7 and more in unary behind three
  // ones. Behind entry `zeros_after` a 2-bit count of zero lengths follows.
  bool read_small_code(PrefixCode& code, unsigned n, unsigned count_bits, int zeros_after) {
    const unsigned given = in_.get(count_bits);
    if (given == 0) {
      const unsigned only = in_.get(count_bits);
      if (only >= n) return false;
      code.single(only);
      return true;
    }
    if (given > n) return false;
    unsigned char lengths[kLengthCodes] = {};
    unsigned i = 0;
    while (i < given) {
      const unsigned v = in_.peek16();
      unsigned len = v >> 13;
      if (len == 7) {
        for (unsigned bit = 1u << 12; v & bit; bit >>= 1) ++len;
        if (len > kMaxCodeLength) return false;
      }
      in_.skip(len < 7 ? 3 : len - 3);
      lengths[i++] = static_cast<unsigned char>(len);
      if (int(i) == zeros_after) {
        const unsigned zeros = in_.get(2);
        if (i + zeros > n) return false;
        i += zeros;  // already zero
      }
    }
    return code.build(lengths, n);
  }

  // The literal-and-length code, its lengths given in the length code: 0 one
  // zero, 1 a run of 3 to 18 zeros, 2 a run of 20 to 531, n + 2 a length of n.
  bool read_main_code() {
    const unsigned given = in_.get(9);
    if (given == 0) {
      const unsigned only = in_.get(9);
      if (only >= kLiteralsAndLengths) return false;
      main_code_.single(only);
      return true;
    }
    if (given > kLiteralsAndLengths) return false;
    unsigned char lengths[kLiteralsAndLengths] = {};
    unsigned i = 0;
    while (i < given) {
      const int c = length_code_.read(in_);
      if (c < 0 || in_.overrun()) return false;
      if (c > 2) {
        lengths[i++] = static_cast<unsigned char>(c - 2);
        continue;
      }
      const unsigned zeros = c == 0 ? 1 : c == 1 ? in_.get(4) + 3 : in_.get(9) + 20;
      if (i + zeros > kLiteralsAndLengths) return false;
      i += zeros;
    }
    return main_code_.build(lengths, kLiteralsAndLengths);
  }

  Bits& in_;
  PrefixCode length_code_, main_code_, distance_code_;
};

// Method 4: a 0 bit and 8 bits for a literal; else a length and a distance,
// each a run of one bits that picks its range, then the offset in the range.
bool unpack_fast(Bits& in, unsigned char* out, std::size_t size) {
  // A value: up to `most` one bits, each doubling the range's size, which
  // starts at 2^first; a zero ends them unless there are `most`.
  auto value = [&in](unsigned first, unsigned most) {
    unsigned width = first, base = 0;
    for (; width < first + most && in.get(1); ++width) base += 1u << width;
    return base + in.get(width);
  };
  std::size_t at = 0;
  while (at < size) {
    const unsigned c = value(0, 7);
    if (in.overrun()) return false;
    if (c == 0) {
      out[at++] = static_cast<unsigned char>(in.get(8));
      continue;
    }
    const std::size_t length = c + 2;
    const std::size_t distance = value(9, 4) + 1;
    if (distance > at) return false;
    const std::size_t end = at + length < size ? at + length : size;
    for (; at < end; ++at) out[at] = out[at - distance];
  }
  return !in.overrun();
}

}  // namespace

bool arj_unpack(unsigned method, const unsigned char* packed, std::size_t packed_size, unsigned char* out,
                std::size_t original_size) {
  if (method == 0) {
    if (packed_size < original_size) return false;
    if (original_size) std::memcpy(out, packed, original_size);
    return true;
  }
  if (method > kArjLastMethod) return false;
  Bits in(packed, packed_size);
  if (method == 4) return unpack_fast(in, out, original_size);
  BlockDecoder decoder(in);
  return decoder.unpack(out, original_size);
}

std::uint32_t arj_crc32(const unsigned char* data, std::size_t n) {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  std::uint32_t c = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < n; ++i) c = table[(c ^ data[i]) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}
