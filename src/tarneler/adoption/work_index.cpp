#include "tarneler/adoption/work_index.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "common/text.h"

namespace {

// Eight bytes, the first in the low byte, whatever the processor's order.
std::uint64_t word_at(const char* p) {
  std::uint64_t w;
  std::memcpy(&w, p, sizeof w);
  if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap64(w);
  return w;
}

void put_word(char* p, std::uint64_t w) {
  if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap64(w);
  std::memcpy(p, &w, sizeof w);
}

// The eight bytes of `line` from `at` on; bytes past its end are zero.
std::uint64_t line_word(std::string_view line, std::size_t at) {
  if (line.size() - at >= 8) return word_at(line.data() + at);
  char tail[8] = {};
  std::memcpy(tail, line.data() + at, line.size() - at);
  return word_at(tail);
}

// upper_ascii on eight bytes at once: a-z become A-Z, every other byte stays.
constexpr std::uint64_t kOnes = 0x0101010101010101ull, kHigh = 0x8080808080808080ull;
std::uint64_t upper_word(std::uint64_t w) {
  const std::uint64_t low7 = w & ~kHigh;                         // no carry from one byte to the next:
  const std::uint64_t from_a = low7 + (0x80 - 'a') * kOnes;      // bit 7 set where low7 >= 'a'
  const std::uint64_t past_z = low7 + (0x80 - 'z' - 1) * kOnes;  // bit 7 set where low7 > 'z'
  const std::uint64_t lower = (from_a ^ past_z) & ~w & kHigh;
  return w - (lower >> 2);                                       // 0x80 >> 2 is the 0x20 between the cases
}

// Bit 7 set in each byte of `x` that is `c`, and no other bit.
std::uint64_t bytes_equal(std::uint64_t x, char c) {
  const std::uint64_t y = x ^ (kOnes * static_cast<unsigned char>(c));
  return ~(((y & ~kHigh) + ~kHigh) | y | ~kHigh);
}

// The hash of `n` case-folded bytes, a word at a time; readable up to the
// word that holds the last of them.
std::uint64_t hash_folded(const char* p, std::size_t n) {
  constexpr std::uint64_t kMul = 0x9E3779B97F4A7C15ull;
  std::uint64_t h = n;
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) h = (h ^ word_at(p + i)) * kMul;
  if (i < n) h = (h ^ (word_at(p + i) & (~std::uint64_t(0) >> (64 - 8 * (n - i))))) * kMul;
  // The table, the tag and the bit map each take other bits of it: all must be mixed.
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdull;
  h ^= h >> 33;
  h *= 0xc4ceb9fe1a85ec53ull;
  h ^= h >> 33;
  return h;
}

}  // namespace

WorkIndex::WorkIndex(EntryList& work, bool noext) : noext_(noext) {
  std::size_t capacity = 16;
  while (capacity < 2 * work.size()) capacity *= 2;
  cells_.assign(capacity, Cell{});
  mask_ = capacity - 1;
  filter_.assign(capacity / 2, 0);  // 4 bits per cell: at least 8 per key
  entries_.reserve(work.size());
  next_same_.reserve(work.size());
  std::string folded;
  for (file_entry& e : work) {
    const std::size_t ordinal = entries_.size();
    entries_.push_back(&e);
    next_same_.push_back(kNone);
    std::string_view key = e.name;
    if (noext) key = key.substr(0, key.find('.'));
    longest_ = std::max(longest_, key.size());
    folded.assign(key);
    for (char& c : folded) c = upper_ascii(c);
    folded.append(8, '\0');  // the hash reads whole words
    const std::uint64_t h = hash_folded(folded.data(), key.size());
    folded.resize(key.size());
    if (Key* k = find(folded.data(), key.size(), h)) {  // a later entry of a known key joins its chain
      next_same_[k->last] = ordinal;
      k->last = ordinal;
      continue;
    }
    std::size_t i = h & mask_;
    while (cells_[i].slot != 0) i = (i + 1) & mask_;
    keys_.push_back(Key{folded, ordinal, ordinal});
    cells_[i] = Cell{std::uint32_t(h >> 32), std::uint32_t(keys_.size())};
    std::size_t bit = filter_bit(h);
    filter_[bit / 8] |= std::uint8_t(1u << (bit % 8));
  }
  line_.assign(longest_ + 16, '\0');
}

file_entry* WorkIndex::match(std::string_view line) {
  std::size_t best = kNone;
  const std::size_t upto = std::min(longest_, line.size());
  // The line's head, with the byte behind the longest key, is folded in
  // place a word at a time; each word also shows where a key can end in it.
  const std::size_t head = std::min(upto + 1, line.size());
  char* folded = line_.data();
  for (std::size_t at = 0; at < head; at += 8) {
    const std::uint64_t raw = line_word(line, at);
    put_word(folded + at, upper_word(raw));
    std::uint64_t ends = bytes_equal(raw, ' ') | bytes_equal(raw, '\t') | bytes_equal(raw, '\n');
    if (noext_) ends |= bytes_equal(raw, '.');
    if (head - at < 8) ends &= ~std::uint64_t(0) >> (64 - 8 * (head - at));  // no key ends further in
    for (; ends != 0; ends &= ends - 1) {
      const std::size_t n = at + std::size_t(std::countr_zero(ends)) / 8;
      if (Key* k = find(folded, n, hash_folded(folded, n))) best = std::min(best, waiting(*k));
    }
  }
  // A key can end where the line ends, too.
  if (line.size() == upto) {
    if (Key* k = find(folded, upto, hash_folded(folded, upto))) best = std::min(best, waiting(*k));
  }
  return best == kNone ? nullptr : entries_[best];
}

std::size_t WorkIndex::waiting(Key& k) const {
  while (k.waiting != kNone && entries_[k.waiting]->found) k.waiting = next_same_[k.waiting];
  return k.waiting;
}

WorkIndex::Key* WorkIndex::find(const char* folded, std::size_t n, std::uint64_t h) {
  std::size_t bit = filter_bit(h);
  if (!(filter_[bit / 8] & (1u << (bit % 8)))) return nullptr;
  const std::uint32_t tag = std::uint32_t(h >> 32);
  for (std::size_t i = h & mask_; cells_[i].slot != 0; i = (i + 1) & mask_) {
    if (cells_[i].tag != tag) continue;
    Key& k = keys_[cells_[i].slot - 1];
    if (k.folded.size() == n && std::memcmp(k.folded.data(), folded, n) == 0) return &k;
  }
  return nullptr;
}
