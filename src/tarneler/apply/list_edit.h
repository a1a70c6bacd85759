// SPDX-License-Identifier: GPL-2.0-or-later
// What a unit of work does to one files.bbs, held without the file.
//
// A board's files.bbs can hold millions of lines, and a unit of work may
// touch dozens of them; a reply names a few entries of each. So a files.bbs
// is read in two passes and never held: the first (survey) keeps its
// checksum and the entries of the names the unit asks about, the changes act
// on those entries alone, and the second (render) gives the new text line by
// line, the untouched lines as they are read, to be written straight to the
// file that takes its place.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "host/text_reader.h"
#include "tarneler/apply/files_bbs.h"

// The lines of a files.bbs, one after another, each with its line feed when
// it has one.
class LineSource {
 public:
  virtual ~LineSource() = default;
  // The next line, valid until the next call; false at the end.
  virtual bool next(std::string_view& line) = 0;
};

// Lines held in memory (an older journal's copy of a files.bbs, a test's text).
class HeldLines : public LineSource {
 public:
  explicit HeldLines(const std::vector<std::string>& lines) : lines_(lines) {}
  bool next(std::string_view& line) override;

 private:
  const std::vector<std::string>& lines_;
  std::size_t at_ = 0;
};

// The lines of a file on disk: a bare CR ends a line as LF and CR LF do,
// Ctrl-Z ends the text.
class FileLines : public LineSource {
 public:
  // False when it cannot be opened; error() tells why.
  bool open(const std::string& host_path);
  bool next(std::string_view& line) override;
  // The text ended because the disk failed, not at the end of the file.
  bool failed() const { return in_.failed(); }
  int error() const { return error_ ? error_ : in_.error(); }

 private:
  host::TextReader in_;
  std::string spill_;
  int error_ = 0;
};

// How the checksums of a files.bbs are made; the journal names its kind.
enum class ChecksumKind : char {
  Bytes,  // FNV-1a, 64 bits, a byte at a time (journals of kind 3)
  Words,  // the same multiply, eight bytes at a time in four lanes: a big files.bbs is read through fast
};

// The checksum of a text given in pieces: the same however it is cut. A
// change of any byte, a line ending or the order of lines changes it. The
// journal keeps it of each files.bbs.
class LinesChecksum {
 public:
  explicit LinesChecksum(ChecksumKind kind = ChecksumKind::Words) : kind_(kind) {}
  void add(std::string_view text);
  std::uint64_t value() const;

 private:
  void take(std::uint64_t word);

  ChecksumKind kind_;
  std::uint64_t h_ = 14695981039346656037ull;  // Bytes
  // Words: four lanes, the text's words in turn, so that one word need not
  // wait for the one before it.
  std::uint64_t lanes_[4] = {14695981039346656037ull, 1, 2, 3};
  unsigned next_ = 0;          // the lane of the next word
  std::uint64_t pending_ = 0;  // the bytes of a word not yet whole, the first lowest
  unsigned filled_ = 0;
  std::uint64_t size_ = 0;
};

// The key a line is found by: its leading name with A-Z/a-z folded; empty
// for a line that begins with a blank.
std::string folded_leading_name(std::string_view line);

// The names a unit of work looks for in its files.bbs, folded; with the cut
// form a line written for a long name takes (files_bbs_line).
class WantedNames {
 public:
  void add(std::string_view name);
  bool has(const std::string& folded) const { return every_ || names_.count(folded) != 0; }
  // False when the line's leading name is surely none of them: a pass over
  // millions of lines asks the set only for the few that may be.
  bool may_name(std::string_view line) const;
  // Every name: the whole list is of interest (a small text held in memory).
  static WantedNames every() {
    WantedNames all;
    all.every_ = true;
    return all;
  }

 private:
  std::unordered_set<std::string> names_;
  std::vector<std::uint64_t> seen_;  // a bit for each quick hash of a name (folded_hash)
  bool every_ = false;
};

// The entries of one files.bbs that a unit names, and the changes to them.
// With `same_spelling` a line matches only when the name is spelled exactly
// so in it: the area holds files whose names differ only in case. Every
// change acts on a file's whole entry (see ContinuationRule).
class ListEdit {
 public:
  using Entry = std::vector<std::string>;  // a file's line, then its continuation lines

  explicit ListEdit(ContinuationRule rule = {}, ChecksumKind checksum = ChecksumKind::Words)
      : rule_(std::move(rule)), kind_(checksum), checksum_(LinesChecksum(checksum).value()) {}

  // The first pass: the checksum and size of the text, and the entries of
  // the wanted names in it. Forgets what the edit held before.
  void survey(LineSource& in, const WantedNames& wanted);
  std::uint64_t checksum() const { return checksum_; }
  ChecksumKind checksum_kind() const { return kind_; }
  std::size_t line_count() const { return lines_; }

  // Replaces the entry of every line that matches the name by one line, which
  // keeps the download counter of the old one, and the continuation lines
  // `further` (whole lines, as written) below it; adds nothing when none does.
  // Gives the first such entry as it was.
  std::optional<Entry> change_line(std::string_view name, std::string_view description, bool same_spelling = false,
                                   const std::vector<std::string>& further = {});
  // The first line that matches the name, or nothing.
  const std::string* find(std::string_view name, bool same_spelling = false) const;
  // Removes the entry of the first line that matches the name, if any, and gives it.
  std::optional<Entry> delete_orphan(std::string_view name, bool same_spelling = false);
  // A new entry at the end: the file's line and its continuation lines.
  void add_entry(std::string_view name, std::string_view description, const std::vector<std::string>& further);
  // The entry of a file that arrives: in place of the entry of the first line
  // of its name (a line without its file), else at the end, in front of the
  // files that arrived before it in this list, so that the file moved last
  // stands first.
  void put_arrival(std::string_view name, const Entry& entry);

  // True when no change was made: the text stays as it is.
  bool unchanged() const { return !changed_; }

  // The second pass: gives `out` the new text's lines in order, those the
  // changes leave as they are read from `in`. False when `in` does not hold
  // the text surveyed (someone changed it in between); what `out` got then
  // must not be used.
  bool render(LineSource& in, const std::function<void(std::string_view)>& out) const;

 private:
  static constexpr std::uint32_t kNoPiece = ~std::uint32_t(0);
  // An entry the edit knows: one of the text, or one put at its end.
  struct Piece {
    std::int64_t rank = 0;   // its place: a line number, or behind every line
    std::size_t length = 0;  // the lines of the text it stands for; 0 for one put at the end
    Entry lines;             // what it holds now
    std::uint32_t next = kNoPiece;  // the next piece filed under the same name, by rank
    bool gone = false;
  };
  // A name's place in the index: the chain of its pieces by rank. The name
  // itself is the first piece's: a files.bbs's entries are not held twice.
  struct Slot {
    std::uint32_t hash = 0;  // of the folded name
    std::uint32_t head = kFree, tail = kFree;
  };
  static constexpr std::uint32_t kFree = kNoPiece;           // never used: a search ends here
  static constexpr std::uint32_t kEmptied = kNoPiece - 1;  // its name's pieces are gone: a search goes on
  static constexpr std::int64_t kAdded = std::int64_t(1) << 40;   // new entries, in order
  static constexpr std::int64_t kArrived = std::int64_t(1) << 50;  // arrivals, the latest first

  std::vector<std::size_t> matching(std::string_view name, bool same_spelling) const;
  // The first of them, or kNoPiece.
  std::uint32_t first_matching(std::string_view name, bool same_spelling) const;
  bool matches(const Piece& piece, std::string_view name, bool same_spelling) const;
  // The slot of the folded name, or the size of the table when it has none.
  std::size_t slot_of(std::string_view key, std::uint32_t hash) const;
  // Files the piece under the folded name of its first line (none: not at all).
  void file_under_its_name(std::size_t piece);
  void file_under(std::uint32_t piece, std::string_view key);
  void unfile(std::size_t piece, const std::string& key);
  void grow_index();
  // The lines of `lines` that continue the entry of its first one, with it.
  std::size_t entry_size(const Entry& lines) const;
  // The entry as it was goes to `old` when given.
  void replace_entry(std::size_t piece, Entry entry, Entry* old = nullptr);
  std::size_t put_at_end(std::int64_t rank, Entry lines);

  ContinuationRule rule_;
  ChecksumKind kind_;
  std::uint64_t checksum_;
  std::size_t lines_ = 0;
  std::vector<Piece> pieces_;  // those of the text in file order, then those put at the end
  std::size_t file_pieces_ = 0;  // how many are of the text
  // Folded name -> its pieces by rank, open-addressed: a files.bbs whose
  // every entry is named costs no allocation per entry to index.
  std::vector<Slot> slots_;
  std::size_t slots_taken_ = 0;  // those not free
  std::int64_t added_ = 0, arrived_ = 0;
  bool end_fed_ = false;  // something was put at the end: the text's last line gets its line feed
  bool changed_ = false;
};

