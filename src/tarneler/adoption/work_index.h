// SPDX-License-Identifier: GPL-2.0-or-later
// Which work-list entry a line of a foreign list is for.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/system_files.h"
#include "tarneler/apply/file_entry.h"

// The work list indexed by the case-folded key of its entries (the name; with
// -NOEXT the name up to its first '.'). A line goes to the first entry of its
// key that has no found mark yet: an entry that has a description already
// passes the line on, so that a file of the same name in a later area takes a
// later line. Each key keeps its entries in work-list order and a cursor at
// the first of them still without one; the cursor only moves forward, so all
// lines of all lists together move it no further than the work list is long.
// Between the keys of different lengths that one line can fit, the place of
// their cursors' entries in the work list decides.
//
// A foreign list has millions of lines and nearly all of them name no entry:
// such a line is mostly turned away by a bit map small enough to stay in the
// processor's cache, and otherwise costs a look at one or two cells of an
// open-addressed table.
class WorkIndex {
 public:
  // The entries must stay where they are while the index is used. With
  // `areas`, a line spelled exactly as the name of an entry of a long-name
  // area (two files there may differ only in case) goes to that entry
  // before one whose name it matches only ignoring case.
  WorkIndex(EntryList& work, bool noext, const AreaTable* areas = nullptr);

  // The first entry in work-list order without found mark whose key begins
  // the line and is followed there by a blank, a tab, the line's end (or,
  // without extensions, a '.'); nothing when no entry fits.
  file_entry* match(std::string_view line);

 private:
  static constexpr std::size_t kNone = ~std::size_t(0);

  struct Cell {
    std::uint32_t tag = 0;   // the hash's high half, to pass over other keys unread
    std::uint32_t slot = 0;  // 1 + index into keys_; 0 = free
  };
  struct Key {
    std::string folded;
    std::size_t waiting;  // ordinal of the first entry that may still lack a found mark, or kNone
    std::size_t last;     // ordinal of the key's last entry, while the chains are built
  };

  std::size_t waiting(Key& k) const;
  // The entry of `line` among those of the key of entry `first`: `first`,
  // or a later one spelled exactly as the line when `first` is not.
  std::size_t spelled_first(std::string_view line, std::size_t first) const;
  // The key of entry `ordinal` as written, unfolded.
  std::string raw_key(std::size_t ordinal) const;
  // The key of `n` case-folded bytes with hash `h`.
  Key* find(const char* folded, std::size_t n, std::uint64_t h);
  std::size_t lookup(const char* folded, std::size_t n, std::uint64_t chain);

  bool noext_;
  std::size_t longest_ = 0;
  std::size_t mask_ = 0;
  std::size_t filter_shift_ = 0;  // the bit map's bit of a hash: its top bits
  std::vector<Cell> cells_;
  std::vector<std::uint8_t> filter_;
  std::vector<Key> keys_;
  std::vector<file_entry*> entries_;    // the work list by ordinal
  std::vector<std::size_t> next_same_;  // ordinal -> the next ordinal of the same key, or kNone
  std::vector<bool> spelling_first_;    // ordinal -> its area holds long names
  std::string line_;                    // the head of the line being matched, case-folded
};
