/*
 * Finds the entry that a text line belongs to by looking up the line's beginnings in a hash table
 * of entry names. The constructor builds the table, a bit filter in front of it and a chain for
 * entries with the same key; match then hashes the line once while trying each possible key end.
 * The index holds pointers into the caller's list, so that list must outlive it. Nothing here sets
 * found: match returns the same entry until that is set.
 */
#include "tarneler/work_index.h"

#include <algorithm>

#include "common/text.h"

namespace {

bool ends_key(char c, bool noext) { return c == ' ' || c == '\t' || c == '\n' || (noext && c == '.'); }

// FNV-1a over the case-folded bytes, one byte at a time, so that a line's
// hash grows with the prefix being tried.
constexpr std::uint64_t kHashStart = 0xcbf29ce484222325ull;
std::uint64_t hash_step(std::uint64_t h, char c) {
  return (h ^ static_cast<unsigned char>(upper_ascii(c))) * 0x100000001b3ull;
}

}  // namespace

WorkIndex::WorkIndex(EntryList& work, bool noext) : noext_(noext) {
  // A power of two lets mask_ replace a division, and at least half the cells stay empty, so
  // probing always ends. 20 entries give 64 cells.
  std::size_t capacity = 16;
  while (capacity < 2 * work.size()) capacity *= 2;
  cells_.assign(capacity, Cell{});
  mask_ = capacity - 1;
  filter_.assign(capacity / 2, 0);  // 4 bits per cell: at least 8 per key
  entries_.reserve(work.size());
  next_same_.reserve(work.size());
  for (file_entry& e : work) {
    const std::size_t ordinal = entries_.size();
    entries_.push_back(&e);
    next_same_.push_back(kNone);
    std::string_view key = e.name;
    if (noext) key = key.substr(0, key.find('.'));
    longest_ = std::max(longest_, key.size());
    std::uint64_t h = kHashStart;
    for (char c : key) h = hash_step(h, c);
    if (Key* k = find(key, h)) {  // a later entry of a known key joins its chain
      next_same_[k->last] = ordinal;
      k->last = ordinal;
      continue;
    }
    std::size_t i = h & mask_;
    while (cells_[i].slot != 0) i = (i + 1) & mask_;
    keys_.push_back(Key{std::string(key), ordinal, ordinal});
    for (char& c : keys_.back().folded) c = upper_ascii(c);
    // The slot is the key's index plus one, since 0 marks an empty cell.
    cells_[i] = Cell{std::uint32_t(h >> 32), std::uint32_t(keys_.size())};
    std::size_t bit = filter_bit(h);
    filter_[bit / 8] |= std::uint8_t(1u << (bit % 8));
  }
}

// Of several fitting keys the earliest entry wins, not the longest key. With noext, "FOO.ZIP 12"
// is tried as "FOO" and "FOO.ZIP".
file_entry* WorkIndex::match(std::string_view line) {
  std::size_t best = kNone;
  const std::size_t upto = std::min(longest_, line.size());
  std::uint64_t h = kHashStart;
  for (std::size_t n = 0;; ++n) {
    if (n == line.size() || ends_key(line[n], noext_)) {
      if (Key* k = find(line.substr(0, n), h)) best = std::min(best, waiting(*k));
    }
    if (n == upto) break;
    h = hash_step(h, line[n]);
  }
  return best == kNone ? nullptr : entries_[best];
}

// Moves the key's start forward for good, so found entries are not walked again.
std::size_t WorkIndex::waiting(Key& k) const {
  while (k.waiting != kNone && entries_[k.waiting]->found) k.waiting = next_same_[k.waiting];
  return k.waiting;
}

WorkIndex::Key* WorkIndex::find(std::string_view text, std::uint64_t h) {
  std::size_t bit = filter_bit(h);
  // A clear bit proves the key absent; a set one may belong to another key.
  if (!(filter_[bit / 8] & (1u << (bit % 8)))) return nullptr;
  const std::uint32_t tag = std::uint32_t(h >> 32);
  for (std::size_t i = h & mask_; cells_[i].slot != 0; i = (i + 1) & mask_) {
    if (cells_[i].tag != tag) continue;
    Key& k = keys_[cells_[i].slot - 1];
    if (k.folded.size() != text.size()) continue;
    std::size_t j = 0;
    while (j < text.size() && upper_ascii(text[j]) == k.folded[j]) ++j;
    if (j == text.size()) return &k;
  }
  return nullptr;
}
