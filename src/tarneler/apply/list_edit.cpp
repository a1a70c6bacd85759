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

constexpr std::uint64_t kPrime = 1099511628211ull;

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

}  // namespace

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
  std::string key(name);
  fold(key);
  if (key.empty()) return;
  if (seen_.empty()) seen_.assign((std::size_t(1) << kNameBits) / 64, 0);
  const std::uint32_t bit = folded_hash_of(key, true);
  seen_[bit / 64] |= std::uint64_t(1) << (bit % 64);
  names_.insert(std::move(key));
}

bool WantedNames::may_name(std::string_view line) const {
  if (every_) return true;
  if (seen_.empty()) return false;
  const std::uint32_t bit = folded_hash(line);
  return (seen_[bit / 64] >> (bit % 64)) & 1;
}

void ListEdit::survey(LineSource& in, const WantedNames& wanted) {
  pieces_.clear();
  by_name_.clear();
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
        pieces_.push_back(Piece{std::int64_t(n), 1, {std::string(line)}, false});
        by_name_[key].push_back(pieces_.size() - 1);
        in_piece = true;
      }
    }
    ++n;
  }
  checksum_ = sum.value();
  lines_ = n;
  file_pieces_ = pieces_.size();
}

std::size_t ListEdit::entry_size(const Entry& lines) const {
  std::size_t n = lines.empty() ? 0 : 1;
  while (n < lines.size() && rule_.continues(lines[n])) ++n;
  return n;
}

std::vector<std::size_t> ListEdit::matching(std::string_view name, bool same_spelling) const {
  std::vector<std::size_t> found;
  std::string key(name);
  fold(key);
  auto at = by_name_.find(key);
  if (at == by_name_.end()) return found;
  for (std::size_t i : at->second) {
    const Piece& piece = pieces_[i];
    if (piece.gone || piece.lines.empty()) continue;
    const std::string& head = piece.lines.front();
    if (line_matches(head, name) && (!same_spelling || line_names_exactly(head, name))) found.push_back(i);
  }
  return found;
}

void ListEdit::file_under_its_name(std::size_t i) {
  const Piece& piece = pieces_[i];
  if (piece.gone || piece.lines.empty()) return;
  std::string key = folded_leading_name(piece.lines.front());
  if (key.empty()) return;
  std::vector<std::size_t>& filed = by_name_[std::move(key)];
  auto at = std::upper_bound(filed.begin(), filed.end(), piece.rank,
                             [&](std::int64_t rank, std::size_t other) { return rank < pieces_[other].rank; });
  filed.insert(at, i);
}

void ListEdit::unfile(std::size_t i, const std::string& key) {
  auto at = by_name_.find(key);
  if (at == by_name_.end()) return;
  std::erase(at->second, i);
  if (at->second.empty()) by_name_.erase(at);
}

void ListEdit::replace_entry(std::size_t i, Entry entry) {
  Piece& piece = pieces_[i];
  const std::string was = piece.lines.empty() ? std::string() : folded_leading_name(piece.lines.front());
  const std::size_t old_size = entry_size(piece.lines);
  // Lines below the entry that do not continue it stay where they are.
  entry.insert(entry.end(), std::make_move_iterator(piece.lines.begin() + std::ptrdiff_t(old_size)),
               std::make_move_iterator(piece.lines.end()));
  piece.lines = std::move(entry);
  piece.gone = piece.lines.empty();
  changed_ = true;
  const std::string now = piece.lines.empty() ? std::string() : folded_leading_name(piece.lines.front());
  if (now != was) {
    // A long name's line is written with the name cut: it is found under that.
    unfile(i, was);
    file_under_its_name(i);
  }
}

std::optional<ListEdit::Entry> ListEdit::change_line(std::string_view name, std::string_view description,
                                                     bool same_spelling, const std::vector<std::string>& further) {
  const std::vector<std::size_t> found = matching(name, same_spelling);
  if (found.empty()) return std::nullopt;
  const Piece& first = pieces_[found.front()];
  Entry was(first.lines.begin(), first.lines.begin() + std::ptrdiff_t(entry_size(first.lines)));
  // The sysop typed the new description whole: the old one's further lines go.
  for (std::size_t i : found) {
    Entry entry{files_bbs_line(name, described(pieces_[i].lines.front(), name, description))};
    entry.insert(entry.end(), further.begin(), further.end());
    replace_entry(i, std::move(entry));
  }
  return was;
}

const std::string* ListEdit::find(std::string_view name, bool same_spelling) const {
  const std::vector<std::size_t> found = matching(name, same_spelling);
  if (found.empty()) return nullptr;
  return &pieces_[found.front()].lines.front();
}

std::optional<ListEdit::Entry> ListEdit::delete_orphan(std::string_view name, bool same_spelling) {
  const std::vector<std::size_t> found = matching(name, same_spelling);
  if (found.empty()) return std::nullopt;
  Piece& piece = pieces_[found.front()];
  const std::size_t size = entry_size(piece.lines);
  Entry entry(std::make_move_iterator(piece.lines.begin()),
              std::make_move_iterator(piece.lines.begin() + std::ptrdiff_t(size)));
  piece.lines.erase(piece.lines.begin(), piece.lines.begin() + std::ptrdiff_t(size));
  const std::string key = folded_leading_name(entry.front());
  piece.gone = piece.lines.empty();
  changed_ = true;
  unfile(found.front(), key);
  file_under_its_name(found.front());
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
  const std::vector<std::size_t> found = matching(name, false);
  if (!found.empty()) {
    replace_entry(found.front(), std::move(entry));
    return;
  }
  put_at_end(kArrived - ++arrived_, std::move(entry));
}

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
  if (end_fed_ && last_lacks_feed) out("\n");
  for (const Piece* piece : at_end)
    for (const std::string& text : piece->lines) out(text);
  return true;
}
