// SPDX-License-Identifier: GPL-2.0-or-later
#include "tarneler/adoption/work_index.h"

#include "common/file_name.h"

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

// Bit 7 set in each byte of `x` below 0x21 (a blank, a tab, a line feed and
// the other control bytes), and no other bit: no carry crosses a byte.
std::uint64_t bytes_up_to_blank(std::uint64_t x) {
  const std::uint64_t from_0x21 = (x & ~kHigh) + (0x80 - 0x21) * kOnes;  // bit 7 set where low7 >= 0x21
  return ~(from_0x21 | x) & kHigh;
}

// The hash of `n` case-folded bytes: a chain of multiplications over their
// words, the last word cut to the bytes of the key, so that the chain of a
// line's head grows word by word and serves every key length in it. The
// length is mixed in at the end (mixed()); the bit map takes the top bits
// of that, the table and the tag the fully mixed value (spread()).
constexpr std::uint64_t kMul = 0x9E3779B97F4A7C15ull;
std::uint64_t chain_word(std::uint64_t chain, std::uint64_t word) { return (chain ^ word) * kMul; }
// The word's first `n` bytes (1 to 7), the rest zero.
std::uint64_t cut_word(std::uint64_t word, std::size_t n) { return word & (~std::uint64_t(0) >> (64 - 8 * n)); }
std::uint64_t mixed(std::uint64_t chain, std::size_t n) { return (chain ^ n) * 0xff51afd7ed558ccdull; }
std::uint64_t spread(std::uint64_t h) {
  h ^= h >> 33;
  h *= 0xc4ceb9fe1a85ec53ull;
  h ^= h >> 33;
  return h;
}

// The chain of `n` case-folded bytes, readable up to the word that holds the last of them.
std::uint64_t chain_of(const char* p, std::size_t n) {
  std::uint64_t chain = 0;
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) chain = chain_word(chain, word_at(p + i));
  if (i < n) chain = chain_word(chain, cut_word(word_at(p + i), n - i));
  return chain;
}

}  // namespace

WorkIndex::WorkIndex(EntryList& work, bool noext, const AreaTable* areas) : noext_(noext) {
  std::size_t capacity = 16;
  while (capacity < 2 * work.size()) capacity *= 2;
  cells_.assign(capacity, Cell{});
  mask_ = capacity - 1;
  filter_.assign(capacity / 2, 0);  // 4 bits per cell: at least 8 per key
  filter_shift_ = 64 - std::size_t(std::countr_zero(filter_.size() * 8));
  entries_.reserve(work.size());
  next_same_.reserve(work.size());
  std::string folded;
  for (file_entry& e : work) {
    const std::size_t ordinal = entries_.size();
    entries_.push_back(&e);
    next_same_.push_back(kNone);
    spelling_first_.push_back(areas && areas->long_names(e.area));
    // A list writes a name with a blank or a quote in quotes: its line begins so.
    const std::string written = written_name(e.name);
    std::string_view key = written;
    if (noext && written == e.name) key = key.substr(0, key.find('.'));
    longest_ = std::max(longest_, key.size());
    folded.assign(key);
    for (char& c : folded) c = upper_ascii(c);
    folded.append(8, '\0');  // the hash reads whole words
    const std::uint64_t m = mixed(chain_of(folded.data(), key.size()), key.size()), h = spread(m);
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
    const std::size_t bit = m >> filter_shift_;
    filter_[bit / 8] |= std::uint8_t(1u << (bit % 8));
  }
  line_.assign(longest_ + 16, '\0');
}

// The entry of the key of `n` bytes at `folded` whose chain is `chain`, or
// kNone. Most lines name no key: the bit map turns them away before the
// hash is mixed to its end.
std::size_t WorkIndex::lookup(const char* folded, std::size_t n, std::uint64_t chain) {
  const std::uint64_t m = mixed(chain, n);
  const std::size_t bit = m >> filter_shift_;
  if (!(filter_[bit / 8] & (1u << (bit % 8)))) return kNone;
  Key* k = find(folded, n, spread(m));
  return k ? waiting(*k) : kNone;
}

file_entry* WorkIndex::match(std::string_view line) {
  std::size_t best = kNone;
  const std::size_t upto = std::min(longest_, line.size());
  // The line's head, with the byte behind the longest key, is folded in
  // place a word at a time; each word also shows where a key can end in it,
  // and the hash's chain grows by it.
  const std::size_t head = std::min(upto + 1, line.size());
  char* folded = line_.data();
  std::uint64_t chain = 0;
  for (std::size_t at = 0; at < head; at += 8) {
    const std::uint64_t raw = line_word(line, at), word = upper_word(raw);
    put_word(folded + at, word);
    // A blank, a tab or a line feed ends a key; the bytes below 0x21 are the candidates.
    std::uint64_t ends = bytes_up_to_blank(raw);
    if (noext_) ends |= bytes_equal(raw, '.');
    if (head - at < 8) ends &= ~std::uint64_t(0) >> (64 - 8 * (head - at));  // no key ends further in
    for (; ends != 0; ends &= ends - 1) {
      const std::size_t in_word = std::size_t(std::countr_zero(ends)) / 8, n = at + in_word;
      const char c = char(raw >> (8 * in_word));
      if (c != ' ' && c != '\t' && c != '\n' && c != '.') continue;
      best = std::min(best, lookup(folded, n, in_word == 0 ? chain : chain_word(chain, cut_word(word, in_word))));
    }
    chain = chain_word(chain, word);
  }
  // A key can end where the line ends, too.
  if (line.size() == upto) best = std::min(best, lookup(folded, upto, chain_of(folded, upto)));
  if (best != kNone && spelling_first_[best]) best = spelled_first(line, best);
  return best == kNone ? nullptr : entries_[best];
}

std::string WorkIndex::raw_key(std::size_t ordinal) const {
  const std::string& name = entries_[ordinal]->name;
  std::string written = written_name(name);
  if (noext_ && written == name) written.resize(std::min(written.size(), written.find('.')));
  return written;
}

std::size_t WorkIndex::spelled_first(std::string_view line, std::size_t first) const {
  if (line.starts_with(raw_key(first))) return first;
  // Names that differ only in case are few: a long chain of one name (a
  // file in many areas) is spelled alike, and the walk ends at its first.
  constexpr int kLongestWalk = 64;
  int steps = 0;
  for (std::size_t j = next_same_[first]; j != kNone && steps < kLongestWalk; j = next_same_[j], ++steps)
    if (!entries_[j]->found && spelling_first_[j] && line.starts_with(raw_key(j))) return j;
  return first;
}

std::size_t WorkIndex::waiting(Key& k) const {
  while (k.waiting != kNone && entries_[k.waiting]->found) k.waiting = next_same_[k.waiting];
  return k.waiting;
}

WorkIndex::Key* WorkIndex::find(const char* folded, std::size_t n, std::uint64_t h) {
  const std::uint32_t tag = std::uint32_t(h >> 32);
  for (std::size_t i = h & mask_; cells_[i].slot != 0; i = (i + 1) & mask_) {
    if (cells_[i].tag != tag) continue;
    Key& k = keys_[cells_[i].slot - 1];
    if (k.folded.size() == n && std::memcmp(k.folded.data(), folded, n) == 0) return &k;
  }
  return nullptr;
}
