// SPDX-License-Identifier: GPL-2.0-or-later
#include "tarneler/apply/list_edit.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "common/file_name.h"

namespace {

bool ends_name(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// The folded leading name of `line` into `key`, reusing its memory: a name
// of a files.bbs fits in the string itself, and a pass over millions of
// lines makes no allocation for them.
void fold(std::string& key) {
  for (char& c : key)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
}

void leading_key(std::string_view line, std::string& key) {
  // A name in quotes is what stands between them (rare: made when it is met).
  if (line.starts_with('"') && begins_with_quoted_name(line)) {
    key = leading_name(line);
  } else {
    std::size_t end = 0;
    while (end < line.size() && !ends_name(line[end])) ++end;
    key.assign(line.data(), end);
  }
  fold(key);
}

// A whole name folded, blanks and all: the key its line is found by.
std::string folded_name(std::string_view name) {
  std::string key(name);
  fold(key);
  return key;
}

constexpr std::uint64_t kPrime = 1099511628211ull;

// Xor, multiplication by an odd number and the shifted xor can each be undone, so two different
// states never become one under the same word.
std::uint64_t mix(std::uint64_t h, std::uint64_t word) {
  h = (h ^ word) * kPrime;
  return h ^ (h >> 32);  // the high bits reach the low ones
}

// Eight bytes as one word, the first lowest, on any machine.
std::uint64_t word_at(const char* p) {
  std::uint64_t w;
  std::memcpy(&w, p, sizeof w);
  if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap64(w);
  return w;
}

// Fewer than eight bytes the same way, the rest of the word zero.
std::uint64_t bytes_at(const char* p, std::size_t n) {
  unsigned char b[8] = {};
  std::memcpy(b, p, n);
  return word_at(reinterpret_cast<const char*>(b));
}

// The quick hash of a line's leading name, folded as leading_key folds it,
// to a bit of WantedNames' map.
constexpr unsigned kNameBits = 16;

// The hash of a name's bytes, `all` of them or up to the first that ends a word.
std::uint32_t folded_hash_of(std::string_view text, bool all) {
  std::uint32_t h = 2166136261u;
  for (char c : text) {
    if (!all && ends_name(c)) break;
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
  }
  return (h ^ (h >> kNameBits)) & ((1u << kNameBits) - 1);
}

// Of the leading name of a line: a quoted one by what stands between its quotes.
std::uint32_t folded_hash(std::string_view line) {
  if (line.starts_with('"') && begins_with_quoted_name(line)) return folded_hash_of(leading_name(line), true);
  return folded_hash_of(line, false);
}

// The hash of a folded name in the edit's index (FNV-1a, 64 bits, its halves mixed).
std::uint32_t name_hash(std::string_view key) {
  std::uint64_t h = 14695981039346656037ull;
  for (char c : key) h = (h ^ static_cast<unsigned char>(c)) * kPrime;
  return std::uint32_t(h ^ (h >> 32));
}

// True when the folded leading name of `line` is `key`.
bool is_folded_name_of(std::string_view line, std::string_view key) {
  if (line.starts_with('"') && begins_with_quoted_name(line)) return folded_name(leading_name(line)) == key;
  if (line.size() < key.size() || (line.size() > key.size() && !ends_name(line[key.size()]))) return false;
  for (std::size_t i = 0; i < key.size(); ++i) {
    char c = line[i];
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    if (c != key[i]) return false;
  }
  return true;
}

}  // namespace

// The sum does not depend on how the text is cut into calls. After 5 bytes and then 7, three of
// the seven complete the pending word and four wait as the next one.
void LinesChecksum::add(std::string_view text) {
  const char* p = text.data();
  std::size_t n = text.size();
  if (kind_ == ChecksumKind::Bytes) {
    for (; n > 0; --n) h_ = (h_ ^ static_cast<unsigned char>(*p++)) * kPrime;
    return;
  }
  size_ += n;
  if (filled_ != 0) {
    // The bytes that make the pending word whole, or all there are.
    const std::size_t k = std::min<std::size_t>(8 - filled_, n);
    pending_ |= bytes_at(p, k) << (8 * filled_);
    filled_ += unsigned(k);
    p += k;
    n -= k;
    if (filled_ < 8) return;
    take(pending_);
    pending_ = 0;
    filled_ = 0;
  }
  // The loop over four lanes below starts at lane 0, so single words go in until it is lane 0's
  // turn.
  while (next_ != 0 && n >= 8) {
    take(word_at(p));
    p += 8;
    n -= 8;
  }
  // Four words at a time, one to each lane.
  for (; n >= 32; p += 32, n -= 32) {
    lanes_[0] = mix(lanes_[0], word_at(p));
    lanes_[1] = mix(lanes_[1], word_at(p + 8));
    lanes_[2] = mix(lanes_[2], word_at(p + 16));
    lanes_[3] = mix(lanes_[3], word_at(p + 24));
  }
  for (; n >= 8; p += 8, n -= 8) take(word_at(p));
  if (n > 0) {
    pending_ = bytes_at(p, n);
    filled_ = unsigned(n);
  }
}

void LinesChecksum::take(std::uint64_t word) {
  lanes_[next_] = mix(lanes_[next_], word);
  next_ = (next_ + 1) % 4;
}

// Changes no state, so more text can be added afterwards. An 'a' alone and an 'a' with a zero byte
// leave the same pending word; sizes 1 and 2 keep them apart.
std::uint64_t LinesChecksum::value() const {
  if (kind_ == ChecksumKind::Bytes) return h_;
  std::uint64_t h = lanes_[0];
  for (int lane = 1; lane < 4; ++lane) h = mix(h * kPrime, lanes_[lane]);
  // The size tells a text from the same one with zero bytes behind it.
  return mix(mix(h, pending_), size_);
}

bool HeldLines::next(std::string_view& line) {
  if (at_ >= lines_.size()) return false;
  line = lines_[at_++];
  return true;
}

bool FileLines::open(const std::string& host_path) {
  error_ = 0;
  if (in_.open(host_path, host::TextReader::Rules::Lines)) return true;
  error_ = in_.error();
  return false;
}

// Whole lines, so that the middle of a long line never passes for a name.
bool FileLines::next(std::string_view& line) { return in_.read_line(line, spill_, std::string::npos); }

std::string folded_leading_name(std::string_view line) {
  std::string key;
  leading_key(line, key);
  return key;
}

void WantedNames::add(std::string_view name) {
  // The whole name, blanks and all: the key its line is found by (leading_key).
  std::string key = folded_name(name);
  if (key.empty()) return;
  if (seen_.empty()) seen_.assign((std::size_t(1) << kNameBits) / 64, 0);
  const std::uint32_t bit = folded_hash_of(key, true);
  seen_[bit / 64] |= std::uint64_t(1) << (bit % 64);
  names_.insert(std::move(key));
}

// False is certain, true is not: two names can share a bit, so survey() still asks has(). An empty
// map means that no name was added.
bool WantedNames::may_name(std::string_view line) const {
  if (every_) return true;
  if (seen_.empty()) return false;
  const std::uint32_t bit = folded_hash(line);
  return (seen_[bit / 64] >> (bit % 64)) & 1;
}

void ListEdit::survey(LineSource& in, const WantedNames& wanted) {
  pieces_.clear();
  slots_.clear();
  slots_taken_ = 0;
  added_ = arrived_ = 0;
  end_fed_ = changed_ = false;
  LinesChecksum sum(kind_);
  std::size_t n = 0;
  std::string key;
  bool in_piece = false;
  std::string_view line;
  while (in.next(line)) {
    sum.add(line);
    if (in_piece && rule_.continues(line)) {
      Piece& piece = pieces_.back();
      piece.lines.emplace_back(line);
      ++piece.length;
    } else {
      in_piece = false;
      if (!wanted.may_name(line)) {
        ++n;
        continue;
      }
      leading_key(line, key);
      if (!key.empty() && wanted.has(key)) {
        pieces_.push_back(Piece{std::int64_t(n), 1, {std::string(line)}, kNoPiece, false});
        file_under(std::uint32_t(pieces_.size() - 1), key);
        in_piece = true;
      }
    }
    ++n;
  }
  checksum_ = sum.value();
  lines_ = n;
  file_pieces_ = pieces_.size();
  // Held for the whole unit, with a copy made for each carrying out: no room to spare.
  pieces_.shrink_to_fit();
}

std::size_t ListEdit::entry_size(const Entry& lines) const {
  std::size_t n = lines.empty() ? 0 : 1;
  while (n < lines.size() && rule_.continues(lines[n])) ++n;
  return n;
}

bool ListEdit::matches(const Piece& piece, std::string_view name, bool same_spelling) const {
  if (piece.gone || piece.lines.empty()) return false;
  const std::string& head = piece.lines.front();
  return line_matches(head, name) && (!same_spelling || line_names_exactly(head, name));
}

std::vector<std::size_t> ListEdit::matching(std::string_view name, bool same_spelling) const {
  std::vector<std::size_t> found;
  const std::string key = folded_name(name);
  const std::size_t s = slot_of(key, name_hash(key));
  if (s == slots_.size()) return found;
  for (std::uint32_t i = slots_[s].head; i != kNoPiece; i = pieces_[i].next)
    if (matches(pieces_[i], name, same_spelling)) found.push_back(i);
  return found;
}

std::uint32_t ListEdit::first_matching(std::string_view name, bool same_spelling) const {
  const std::string key = folded_name(name);
  const std::size_t s = slot_of(key, name_hash(key));
  if (s == slots_.size()) return kNoPiece;
  for (std::uint32_t i = slots_[s].head; i != kNoPiece; i = pieces_[i].next)
    if (matches(pieces_[i], name, same_spelling)) return i;
  return kNoPiece;
}

std::size_t ListEdit::slot_of(std::string_view key, std::uint32_t hash) const {
  if (slots_.empty()) return slots_.size();
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t s = hash & mask; slots_[s].head != kFree; s = (s + 1) & mask) {
    const Slot& slot = slots_[s];
    if (slot.head != kEmptied && slot.hash == hash && is_folded_name_of(pieces_[slot.head].lines.front(), key))
      return s;
  }
  return slots_.size();
}

void ListEdit::grow_index() {
  std::vector<Slot> old = std::move(slots_);
  std::size_t live = 0;
  for (const Slot& slot : old) live += slot.head != kFree && slot.head != kEmptied;
  // At most half full, so that a search soon meets a free slot.
  std::size_t size = 16;
  while (size < 2 * (live + 1)) size *= 2;
  slots_.assign(size, Slot{});
  slots_taken_ = live;
  for (const Slot& slot : old) {
    if (slot.head == kFree || slot.head == kEmptied) continue;
    std::size_t s = slot.hash & (size - 1);
    while (slots_[s].head != kFree) s = (s + 1) & (size - 1);
    slots_[s] = slot;
  }
}

void ListEdit::file_under(std::uint32_t i, std::string_view key) {
  const std::uint32_t hash = name_hash(key);
  std::size_t s = slot_of(key, hash);
  Piece& piece = pieces_[i];
  piece.next = kNoPiece;
  if (s == slots_.size()) {
    // A name not filed yet: the first emptied place on its way, or the free one at its end.
    if (2 * (slots_taken_ + 1) > slots_.size()) grow_index();
    const std::size_t mask = slots_.size() - 1;
    s = hash & mask;
    while (slots_[s].head != kFree && slots_[s].head != kEmptied) s = (s + 1) & mask;
    if (slots_[s].head == kFree) ++slots_taken_;
    slots_[s] = Slot{hash, i, i};
    return;
  }
  Slot& slot = slots_[s];
  // Behind the pieces of its rank and before: the text's pieces come in file order.
  if (pieces_[slot.tail].rank <= piece.rank) {
    pieces_[slot.tail].next = i;
    slot.tail = i;
    return;
  }
  std::uint32_t before = kNoPiece;
  std::uint32_t at = slot.head;
  while (at != kNoPiece && pieces_[at].rank <= piece.rank) before = at, at = pieces_[at].next;
  piece.next = at;
  if (before == kNoPiece) slot.head = i;
  else pieces_[before].next = i;
}

void ListEdit::file_under_its_name(std::size_t i) {
  const Piece& piece = pieces_[i];
  if (piece.gone || piece.lines.empty()) return;
  std::string key = folded_leading_name(piece.lines.front());
  if (key.empty()) return;
  file_under(std::uint32_t(i), key);
}

// Called while the piece still holds the line it was filed by.
void ListEdit::unfile(std::size_t i, const std::string& key) {
  if (key.empty()) return;
  const std::size_t s = slot_of(key, name_hash(key));
  if (s == slots_.size()) return;
  Slot& slot = slots_[s];
  std::uint32_t before = kNoPiece;
  std::uint32_t at = slot.head;
  while (at != kNoPiece && at != i) before = at, at = pieces_[at].next;
  if (at == kNoPiece) return;
  const std::uint32_t after = pieces_[at].next;
  if (before == kNoPiece) slot.head = after;
  else pieces_[before].next = after;
  if (slot.tail == at) slot.tail = before;
  pieces_[at].next = kNoPiece;
  if (slot.head == kNoPiece) slot = Slot{0, kEmptied, kEmptied};
}

void ListEdit::replace_entry(std::size_t i, Entry entry, Entry* old) {
  Piece& piece = pieces_[i];
  const std::string was = piece.lines.empty() ? std::string() : folded_leading_name(piece.lines.front());
  const std::size_t old_size = entry_size(piece.lines);
  // Lines below the entry that do not continue it stay where they are. Its
  // first line stays in the piece till the piece is unfiled: the index finds a name by it.
  entry.insert(entry.end(), std::make_move_iterator(piece.lines.begin() + std::ptrdiff_t(old_size)),
               std::make_move_iterator(piece.lines.end()));
  const std::string now = entry.empty() ? std::string() : folded_leading_name(entry.front());
  // A line in another case (or quoted now) is filed under its new name.
  if (now != was) unfile(i, was);
  if (old)
    old->assign(std::make_move_iterator(piece.lines.begin()),
                std::make_move_iterator(piece.lines.begin() + std::ptrdiff_t(old_size)));
  piece.lines = std::move(entry);
  piece.gone = piece.lines.empty();
  changed_ = true;
  if (now != was) file_under_its_name(i);
}

std::optional<ListEdit::Entry> ListEdit::change_line(std::string_view name, std::string_view description,
                                                     bool same_spelling, const std::vector<std::string>& further) {
  const std::vector<std::size_t> found = matching(name, same_spelling);
  if (found.empty()) return std::nullopt;
  // The sysop typed the new description whole: the old one's further lines
  // go. The first entry as it was is taken out of its piece, not copied.
  Entry was;
  for (std::size_t i : found) {
    Entry entry{files_bbs_line(name, described(pieces_[i].lines.front(), name, description))};
    entry.insert(entry.end(), further.begin(), further.end());
    replace_entry(i, std::move(entry), i == found.front() ? &was : nullptr);
  }
  return was;
}

const std::string* ListEdit::find(std::string_view name, bool same_spelling) const {
  const std::uint32_t found = first_matching(name, same_spelling);
  if (found == kNoPiece) return nullptr;
  return &pieces_[found].lines.front();
}

std::optional<ListEdit::Entry> ListEdit::delete_orphan(std::string_view name, bool same_spelling) {
  const std::uint32_t found = first_matching(name, same_spelling);
  if (found == kNoPiece) return std::nullopt;
  Piece& piece = pieces_[found];
  unfile(found, folded_leading_name(piece.lines.front()));
  const std::size_t size = entry_size(piece.lines);
  Entry entry(std::make_move_iterator(piece.lines.begin()),
              std::make_move_iterator(piece.lines.begin() + std::ptrdiff_t(size)));
  piece.lines.erase(piece.lines.begin(), piece.lines.begin() + std::ptrdiff_t(size));
  piece.gone = piece.lines.empty();
  changed_ = true;
  file_under_its_name(found);
  return entry;
}

std::size_t ListEdit::put_at_end(std::int64_t rank, Entry lines) {
  end_fed_ = true;
  changed_ = true;
  pieces_.push_back(Piece{rank, 0, std::move(lines), false});
  file_under_its_name(pieces_.size() - 1);
  return pieces_.size() - 1;
}

void ListEdit::add_entry(std::string_view name, std::string_view description, const std::vector<std::string>& further) {
  Entry entry{files_bbs_line(name, description)};
  entry.insert(entry.end(), further.begin(), further.end());
  put_at_end(kAdded + added_++, std::move(entry));
}

void ListEdit::put_arrival(std::string_view name, const Entry& arriving) {
  if (arriving.empty()) return;
  Entry entry = arriving;
  // An entry taken from the end of its old list may lack its line feed.
  if (!entry.back().ends_with('\n')) entry.back() += '\n';
  const std::uint32_t found = first_matching(name, false);
  if (found != kNoPiece) {
    replace_entry(found, std::move(entry));
    return;
  }
  put_at_end(kArrived - ++arrived_, std::move(entry));
}

// Lines go to out before the two readings can be compared, so after false the caller has to
// discard what it received.
bool ListEdit::render(LineSource& in, const std::function<void(std::string_view)>& out) const {
  LinesChecksum sum(kind_);
  bool last_lacks_feed = false;
  auto emit = [&](std::string_view line) {
    out(line);
    last_lacks_feed = !line.ends_with('\n');
  };
  std::size_t n = 0, next = 0, skip = 0;
  std::string_view line;
  while (in.next(line)) {
    sum.add(line);
    const std::size_t at = n++;
    if (skip) {
      --skip;
      continue;
    }
    // File pieces are in rising rank, so only the next one needs a look. One marked gone writes
    // nothing, but its length still skips its old lines.
    if (next < file_pieces_ && pieces_[next].rank == std::int64_t(at)) {
      const Piece& piece = pieces_[next++];
      for (const std::string& text : piece.lines) emit(text);
      skip = piece.length - 1;
      continue;
    }
    emit(line);
  }
  if (n != lines_ || sum.value() != checksum_ || next != file_pieces_) return false;
  std::vector<const Piece*> at_end;
  for (std::size_t i = file_pieces_; i < pieces_.size(); ++i)
    if (!pieces_[i].gone && !pieces_[i].lines.empty()) at_end.push_back(&pieces_[i]);
  std::sort(at_end.begin(), at_end.end(), [](const Piece* a, const Piece* b) { return a->rank < b->rank; });
  // A last line without its line feed would run together with the first new entry.
  if (end_fed_ && last_lacks_feed) out("\n");
  for (const Piece* piece : at_end)
    for (const std::string& text : piece->lines) out(text);
  return true;
}
