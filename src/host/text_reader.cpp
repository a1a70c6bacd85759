// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/text_reader.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "host/disk.h"
#include "host/line_filter.h"
#include "host/raw_file.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace host {
namespace {

constexpr char kCtrlZ = 0x1A;

// The first byte in [p, end) that the text rules handle one by one: CR, LF,
// Ctrl-Z and, where it ends the text, the zero byte. A board's lists hold
// millions of short lines, so this is the reader's inner loop: sixteen bytes
// are looked at in one step where the processor allows it.
const char* find_special(const char* p, const char* end, bool zero_ends) {
  auto special = [zero_ends](char c) { return c == '\r' || c == '\n' || c == kCtrlZ || (zero_ends && c == 0); };
#if defined(__SSE2__)
  // All four are bytes up to 0x1A: one compare finds the candidates, and the
  // few other control bytes of a text (a tab, a kludge's 0x01) are passed by.
  const __m128i top = _mm_set1_epi8(kCtrlZ);
  for (; end - p >= 16; p += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    for (unsigned mask = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(v, top), v))); mask != 0;
         mask &= mask - 1) {
      const char* at = p + __builtin_ctz(mask);
      if (special(*at)) return at;
    }
  }
#endif
  for (; p < end; ++p)
    if (special(*p)) return p;
  return end;
}

// The first byte of [p, end) that can end a line or the text when the
// bytes in between are not kept: LF and Ctrl-Z, with `cr` a CR, with `zero`
// the zero byte. Unlike find_special(), the other low bytes (zeros of a
// sparse file) are passed by sixteen at a time too.
const char* find_line_end(const char* p, const char* end, bool cr, bool zero) {
  auto ends = [cr, zero](char c) { return c == '\n' || c == kCtrlZ || (cr && c == '\r') || (zero && c == 0); };
#if defined(__SSE2__)
  const __m128i lf = _mm_set1_epi8('\n'), ctrl_z = _mm_set1_epi8(kCtrlZ);
  const __m128i cr_byte = _mm_set1_epi8(cr ? '\r' : '\n'), zero_byte = _mm_set1_epi8(zero ? 0 : '\n');
  for (; end - p >= 16; p += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, ctrl_z)),
                                     _mm_or_si128(_mm_cmpeq_epi8(v, cr_byte), _mm_cmpeq_epi8(v, zero_byte)));
    if (const unsigned mask = unsigned(_mm_movemask_epi8(hit))) return p + __builtin_ctz(mask);
  }
#endif
  for (; p < end; ++p)
    if (ends(*p)) return p;
  return end;
}

// The LF bytes between `p` and `end`, eight bytes at a time.
std::size_t count_line_feeds(const char* p, const char* end) {
  constexpr std::uint64_t kLows = ~std::uint64_t(0) / 255 * 0x7f, kHighs = ~kLows;
  constexpr std::uint64_t kLineFeeds = ~std::uint64_t(0) / 255 * '\n';
  std::size_t n = 0;
  while (end - p >= 8) {
    // A byte of `in_bytes` per byte of the word counts its LFs, up to 255.
    std::uint64_t in_bytes = 0;
    for (int i = 0; i < 255 && end - p >= 8; ++i, p += 8) {
      std::uint64_t w;
      std::memcpy(&w, p, sizeof w);
      const std::uint64_t x = w ^ kLineFeeds;                 // a zero byte where an LF was
      const std::uint64_t nonzero = ((x & kLows) + kLows) | x;  // the high bit of each other byte
      in_bytes += (~nonzero & kHighs) >> 7;
    }
    const std::uint64_t pairs = (in_bytes & 0x00ff00ff00ff00ffull) + ((in_bytes >> 8) & 0x00ff00ff00ff00ffull);
    n += std::size_t((pairs * 0x0001000100010001ull) >> 48);
  }
  for (; p < end; ++p) n += *p == '\n';
  return n;
}

}  // namespace

TextReader::~TextReader() { close(); }

bool TextReader::open(const std::string& path, Rules rules, std::uint64_t offset) {
  close();
  error_ = 0;
  kind_ = Kind::File;
  int fd = open_regular(path, O_RDONLY);
  if (fd < 0) {
    error_ = errno;
    // "Invalid argument" alone would not tell the sysop what stands there.
    struct stat st;
    if (::stat(path.c_str(), &st) == 0) {
      if (S_ISDIR(st.st_mode)) kind_ = Kind::Directory;
      else if (S_ISFIFO(st.st_mode)) kind_ = Kind::Fifo;
      else if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) kind_ = Kind::Device;
      else if (S_ISSOCK(st.st_mode)) kind_ = Kind::Socket;
    }
    return false;
  }
  if (offset && lseek(fd, off_t(offset), SEEK_SET) < 0) {
    error_ = errno;
    ::close(fd);
    return false;
  }
  fd_ = fd;
  rules_ = rules;
  ended_ = false;
  after_cr_ = false;
  failed_ = false;
  at_ = offset;
  in_line_ = 0;
  pos_ = len_ = 0;
  return true;
}

std::string TextReader::error_text() const { return error_ ? std::string(std::strerror(error_)) : std::string(); }

void TextReader::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

int TextReader::next_byte() {
  if (pos_ == len_) {
    if (fd_ < 0) return -1;
    // Through the disk seam, where a test's disk may fail it as a bad sector would.
    const long n = disk().read(fd_, buffer_, sizeof buffer_);
    if (n < 0) {
      failed_ = true;
      error_ = errno;
    }
    if (n <= 0) return -1;
    at_ += std::uint64_t(n);
    pos_ = 0;
    len_ = std::size_t(n);
  }
  return static_cast<unsigned char>(buffer_[pos_++]);
}

bool TextReader::read_piece(std::string& piece, std::size_t max) {
  cut_ = false;
  if (longest_ == 0) return read_plain(piece, max);
  const std::size_t room = longest_ - std::min(longest_, in_line_);  // what the line may still take
  // One character more than the room tells a line of exactly the longest
  // (its line end behind it) from a longer one.
  if (!read_plain(piece, std::min(max, room + 1))) return false;
  if (piece.size() > room && piece.back() != '\n') {
    piece.pop_back();
    cut_ = true;
    if (pass_over_rest_of_line()) piece += '\n';
  }
  in_line_ = piece.ends_with('\n') ? 0 : in_line_ + piece.size();
  return true;
}

bool TextReader::pass_over_rest_of_line() {
  while (!ended_) {
    if (pos_ == len_) {
      if (next_byte() < 0) {  // refills the buffer
        ended_ = true;
        break;
      }
      --pos_;
    }
    pos_ = std::size_t(find_line_end(buffer_ + pos_, buffer_ + len_, rules_ != Rules::Dos, rules_ == Rules::Message) -
                       buffer_);
    if (pos_ == len_) continue;
    const char c = buffer_[pos_++];
    if (c == kCtrlZ || (c == 0 && rules_ == Rules::Message)) {
      ended_ = true;
      break;
    }
    if (c == '\n') {
      after_cr_ = false;
      return true;
    }
    if (c == '\r' && rules_ != Rules::Dos) {
      after_cr_ = true;  // an LF right behind it belongs to this line end
      return true;
    }
  }
  return false;
}

bool TextReader::read_plain(std::string& piece, std::size_t max) {
  piece.clear();
  if (max == 0) return false;
  while (!ended_ && piece.size() < max) {
    if (pos_ == len_) {
      int c = next_byte();  // refills the buffer
      if (c < 0) {
        ended_ = true;
        break;
      }
      --pos_;
    }
    // Copy the run of ordinary bytes in one go; the special bytes are handled one by one.
    std::size_t room = max - piece.size();
    const char* limit = buffer_ + pos_ + std::min(len_ - pos_, room);  // room may be unbounded
    std::size_t run = std::size_t(find_special(buffer_ + pos_, limit, rules_ == Rules::Message) - buffer_);
    if (run > pos_) {
      piece.append(buffer_ + pos_, run - pos_);
      pos_ = run;
      after_cr_ = false;
      // The common line: its text, then CR LF in the same buffer.
      if (pos_ + 1 < len_ && buffer_[pos_] == '\r' && buffer_[pos_ + 1] == '\n' && piece.size() < max) {
        pos_ += 2;
        piece += '\n';
        break;
      }
      continue;
    }
    if (pos_ == len_ || piece.size() >= max) continue;
    // Nearly every line of DOS text ends in CR LF: both bytes in one step.
    if (buffer_[pos_] == '\r' && pos_ + 1 < len_ && buffer_[pos_ + 1] == '\n') {
      pos_ += 2;
      after_cr_ = false;
      piece += '\n';
      break;
    }
    char c = buffer_[pos_++];
    if (c == kCtrlZ || (c == 0 && rules_ == Rules::Message)) {
      ended_ = true;
      break;
    }
    if (rules_ == Rules::Dos) {
      if (c == '\r') continue;
    } else {
      bool skip_lf = after_cr_ && c == '\n';
      after_cr_ = c == '\r';
      if (skip_lf) continue;
      if (c == '\r') c = '\n';
    }
    piece += c;
    if (c == '\n') break;
  }
  return !piece.empty();
}

bool TextReader::read_line(std::string_view& line, std::string& spill, std::size_t max) {
  cut_ = false;
  if (!ended_ && pos_ == len_ && max > 0) {
    if (next_byte() < 0) ended_ = true;  // refills the buffer
    else --pos_;
  }
  // In place go only the lines that are not cut.
  const std::size_t whole = longest_ ? std::min(max, longest_ - std::min(longest_, in_line_) + 1) : max;
  if (!ended_ && pos_ < len_ && max > 0) {
    char* const start = buffer_ + pos_;
    char* const at = const_cast<char*>(find_special(start, start + std::min(len_ - pos_, whole), rules_ == Rules::Message));
    if (std::size_t(at - start) < whole && at + 1 < buffer_ + len_ && at[0] == '\r' && at[1] == '\n') {
      // Its CR becomes its line feed in place: the bytes behind a piece are never read again.
      at[0] = '\n';
      line = std::string_view(start, std::size_t(at - start) + 1);
      pos_ = std::size_t(at - buffer_) + 2;
      after_cr_ = false;
      in_line_ = 0;
      return true;
    }
    // A line ended by LF alone, as Linux boards write them (not the LF of a
    // CR LF whose CR ended the piece before).
    if (std::size_t(at - start) < whole && at < buffer_ + len_ && at[0] == '\n' && !(after_cr_ && at == start)) {
      line = std::string_view(start, std::size_t(at - start) + 1);
      pos_ = std::size_t(at - buffer_) + 1;
      after_cr_ = false;
      in_line_ = 0;
      return true;
    }
  }
  if (!read_piece(spill, max)) return false;
  line = spill;
  return true;
}
std::size_t TextReader::skip_lines(const LineFilter& filter, bool count) {
  if (rules_ != Rules::Dos || ended_ || pos_ >= len_) return 0;
  const char* const from = buffer_ + pos_;
  const char* const to = filter.stop_in(from, buffer_ + len_);
  pos_ = std::size_t(to - buffer_);
  // Whole lines, each ended by its LF (a CR that ends no line stops the search).
  return count ? count_line_feeds(from, to) : 0;
}

}  // namespace host
