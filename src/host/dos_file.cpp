#include "host/dos_file.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <memory>

#include "host/ascii.h"
#include "host/disk.h"
#include "host/link_way.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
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

// The programs' temporary files are ".NAME" + kTempMark + six characters of
// mkstemp, so that a later run can tell them from any file of a user.
constexpr std::string_view kTempMark = ".tarnel-tmp-";
constexpr std::size_t kTempRandom = 6;
// A long NAME is cut, so that the temporary name still fits a directory entry.
constexpr std::size_t kTempNameMax = 200;

bool is_regular_fd(int fd) {
  struct stat st;
  return fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

bool write_all(int fd, const char* data, std::size_t n) { return disk().write(fd, data, n); }

std::string directory_of(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string base_of(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The text of a symbolic link; nothing when `path` is none or cannot be read.
std::optional<std::string> read_link(const std::string& path) {
  std::string text(PATH_MAX, '\0');
  ssize_t n = readlink(path.c_str(), text.data(), text.size());
  if (n <= 0 || std::size_t(n) >= text.size()) return std::nullopt;
  text.resize(std::size_t(n));
  return text;
}

mode_t current_umask() {
  mode_t m = umask(0);
  umask(m);
  return m;
}

// Deletes a temporary file that is no longer wanted.
void drop_temp(const std::string& path) {
  forget_temporary(path);
  disk().unlink(path);
}

// Six letters or digits, not to be guessed by another run.
std::string random_part() {
  static constexpr char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  static std::uint64_t state = 0;
  if (state == 0) {
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    state = (std::uint64_t(ts.tv_sec) << 32) ^ std::uint64_t(ts.tv_nsec) ^ (std::uint64_t(getpid()) << 16) ^ 1;
  }
  std::string out(kTempRandom, 'X');
  for (char& c : out) {
    state ^= state << 13, state ^= state >> 7, state ^= state << 17;  // xorshift64
    c = kChars[state % (sizeof kChars - 1)];
  }
  return out;
}

// A new, empty temporary file beside `path`, with the permission bits `mode`.
int make_temp_beside(const std::string& path, mode_t mode, std::string& temp) {
  const std::string stem = directory_of(path) + "/." + base_of(path).substr(0, kTempNameMax) + std::string(kTempMark);
  // No ending signal between creating the file and remembering it.
  sigset_t ending, before;
  sigemptyset(&ending);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&ending, sig);
  sigprocmask(SIG_BLOCK, &ending, &before);
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temp = stem + random_part();
    fd = disk().open(temp, O_RDWR | O_CREAT | O_EXCL, mode);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd >= 0) remember_temporary(temp);
  sigprocmask(SIG_SETMASK, &before, nullptr);
  if (fd < 0) {
    temp.clear();
    return -1;
  }
  if (!disk().set_mode(fd, mode)) { /* the bits given to open, less the umask, are safe */ }
  return fd;
}

bool is_random_char(char c) {
  return ascii::is_letter(c) || ascii::is_digit(c);
}

}  // namespace

// O_NONBLOCK keeps a FIFO or a device of that name from blocking the open; for
// a regular file it changes nothing and is cleared.
int open_regular(const std::string& path, int flags) {
  int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  if (!is_regular_fd(fd)) {
    struct stat st;
    int why = fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    ::close(fd);
    errno = why;
    return -1;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

std::optional<std::string> read_start_and_close(int fd, std::size_t max) {
  if (fd < 0) return std::nullopt;
  std::string data(max, '\0');
  std::size_t got = 0;
  while (got < max) {
    ssize_t n = ::read(fd, data.data() + got, max - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // A disk that fails is no short file: the part read would be taken for all of it.
      const int why = errno;
      ::close(fd);
      errno = why;
      return std::nullopt;
    }
    if (n == 0) break;
    got += std::size_t(n);
  }
  ::close(fd);
  data.resize(got);
  return data;
}

// ---------------------------------------------------------------- temporaries

bool is_temporary_name(std::string_view name) {
  if (name.size() < 2 + kTempMark.size() + kTempRandom || name.front() != '.') return false;
  std::string_view tail = name.substr(name.size() - kTempMark.size() - kTempRandom);
  if (!tail.starts_with(kTempMark)) return false;
  for (char c : tail.substr(kTempMark.size()))
    if (!is_random_char(c)) return false;
  return name.find('/') == std::string_view::npos;
}

namespace {

int remove_temporaries_in(const std::string& host_dir, std::string_view of_name) {
  std::unique_ptr<DIR, int (*)(DIR*)> d(opendir(host_dir.c_str()), closedir);
  if (!d) return 0;
  int removed = 0;
  std::string dir = host_dir.empty() || host_dir.back() == '/' ? host_dir : host_dir + '/';
  // A temporary file of NAME is ".NAME" + the mark + six characters.
  std::string stem = ".";
  stem += of_name.substr(0, kTempNameMax);
  stem += kTempMark;
  while (dirent* e = readdir(d.get())) {
    if (!is_temporary_name(e->d_name)) continue;
    if (!of_name.empty() && !(std::string_view(e->d_name).starts_with(stem) &&
                              std::strlen(e->d_name) == stem.size() + kTempRandom))
      continue;
    std::string path = dir + e->d_name;
    struct stat st;
    // lstat: a link of that name is somebody's, and so is anything but a regular file.
    if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (disk().unlink(path) == 0) ++removed;
  }
  return removed;
}

}  // namespace

int remove_stale_temporaries(const std::string& host_dir) { return remove_temporaries_in(host_dir, {}); }

int remove_stale_temporaries_of(const std::string& host_path) {
  return remove_temporaries_in(directory_of(host_path), base_of(host_path));
}

// ---------------------------------------------------------------- reasons

std::string error_text(int error) {
  if (error == kLinkLeadsOut) return "a symbolic link to a place outside its directory";
  if (error == kSymbolicLink) return "a symbolic link, which is not written through";
  return error == 0 ? "unknown error" : std::strerror(error);
}

bool is_not_found(int error) { return error == ENOENT || error == ENOTDIR; }

// ---------------------------------------------------------------- TextReader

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

// ---------------------------------------------------------------- LineFilter

namespace {

// How common a byte is in a list's lines, roughly: the letters by their
// frequency in English text, then digits, blanks and the punctuation of
// names and dates as the commonest. Only picks the bytes compared first.
std::size_t commonness(char c) {
  constexpr std::string_view kLettersRarestFirst = "ZQXJKVBPYGFWMUCLDRHSNIOATE";
  if (ascii::is_letter(c)) return kLettersRarestFirst.find(ascii::upper(c)) + 1;
  if (ascii::is_digit(c) || c == ' ' || c == '.' || c == '-' || c == ':' || c == '/') return kLettersRarestFirst.size() + 1;
  return 0;
}

}  // namespace

LineFilter::LineFilter(const std::vector<std::string_view>& texts) {
  for (std::string_view text : texts) {
    // An empty text is found in every line; so many texts are not searched for.
    if (text.empty() || texts.size() > kMaxTexts) {
      texts_.clear();
      all_ = true;
      return;
    }
    Text t{ascii::upper(text), 0, 0};
    for (std::size_t i = 1; i < text.size(); ++i)
      if (commonness(text[i]) < commonness(text[t.first])) t.first = i;
    t.second = t.first == 0 ? 1 : 0;
    if (text.size() == 1) t.second = 0;
    for (std::size_t i = 0; i < text.size(); ++i)
      if (i != t.first && commonness(text[i]) < commonness(text[t.second])) t.second = i;
    longest_ = std::max(longest_, text.size());
    texts_.push_back(std::move(t));
  }
}

namespace {

// What the scan of the buffer compares at each position for one text: two of
// its bytes first, each with or without 0x20 or-ed in (which gives a letter's
// small form), then the whole text.
struct Probe {
  std::string_view upper;
  std::size_t first, second;
  char fold_first, want_first, fold_second, want_second;
};
constexpr std::size_t kMaxProbes = LineFilter::kMaxTexts;

bool holds_at(const char* p, std::string_view upper) {
  for (std::size_t i = 0; i < upper.size(); ++i)
    if (ascii::upper(p[i]) != upper[i]) return false;
  return true;
}

// A position is a stop when a line begins there with a byte from 0x80 on,
// when the byte before it is a CR that ends no line (the reader drops it, and
// what is left may hold a text), when it holds Ctrl-Z (the end of the text),
// or when one of the texts begins there. Each scan gives the first stop from
// `p` on before `last` or nothing, `p` left where it stopped looking; the
// bytes it reads lie between p - 1 and last + 16 + the longest text.
const char* scan_bytes(const char*& p, const char* last, const Probe* probes, std::size_t n) {
  for (; p <= last; ++p) {
    if ((p[-1] == '\n' && static_cast<unsigned char>(*p) >= 0x80) || (p[-1] == '\r' && *p != '\n') || *p == kCtrlZ)
      return p;
    for (std::size_t k = 0; k < n; ++k)
      if (holds_at(p, probes[k].upper)) return p;
  }
  return nullptr;
}

// The same on vectors of positions, one kernel for every width: W gives the
// vector V and its operations. The texts' count is `Fixed` where it is known
// beforehand (one text, the common case, keeps everything in registers),
// else `n`. A macro, so that each width's kernel is compiled for the
// instructions it needs (TARGET) and runs only where the processor has them.
#define TARNEL_SCAN_KERNEL(NAME, W, TARGET)                                                                         \
  template <std::size_t Fixed>                                                                                     \
  TARGET const char* NAME(const char*& from, const char* last, const Probe* probes, std::size_t n) {                \
    using V = W::V;                                                                                                \
    const std::size_t count = Fixed ? Fixed : n;                                                                   \
    const V lf = W::splat('\n'), cr = W::splat('\r'), ctrl_z = W::splat(kCtrlZ);                                  \
    V fold_a[kMaxProbes], want_a[kMaxProbes], fold_b[kMaxProbes], want_b[kMaxProbes];                              \
    for (std::size_t k = 0; k < count; ++k) {                                                                      \
      fold_a[k] = W::splat(probes[k].fold_first);                                                                  \
      want_a[k] = W::splat(probes[k].want_first);                                                                  \
      fold_b[k] = W::splat(probes[k].fold_second);                                                                 \
      want_b[k] = W::splat(probes[k].want_second);                                                                 \
    }                                                                                                              \
    const char* p = from;                                                                                          \
    const char* stop = nullptr;                                                                                    \
    for (; p + (W::kWidth - 16) <= last; p += W::kWidth) {                                                         \
      const V before = W::load(p - 1), here = W::load(p);                                                          \
      const V line_head = W::both(W::eq(before, lf), here); /* its high bit counts */                              \
      const V lone_cr = W::but_not(W::eq(before, cr), W::eq(here, lf));                                            \
      const V special = W::either(W::either(line_head, lone_cr), W::eq(here, ctrl_z));                             \
      V maybe_at[kMaxProbes];                                                                                      \
      V any = special;                                                                                             \
      for (std::size_t k = 0; k < count; ++k) {                                                                    \
        const V a = W::eq(W::either(W::load(p + probes[k].first), fold_a[k]), want_a[k]);                          \
        const V b = W::eq(W::either(W::load(p + probes[k].second), fold_b[k]), want_b[k]);                         \
        maybe_at[k] = W::both(a, b);                                                                               \
        any = W::either(any, maybe_at[k]);                                                                         \
      }                                                                                                            \
      if (W::marks(any) == 0) continue; /* nearly every step */                                                    \
      unsigned found = W::marks(special);                                                                          \
      for (std::size_t k = 0; k < count; ++k) {                                                                    \
        for (unsigned maybe = W::marks(maybe_at[k]); maybe != 0; maybe &= maybe - 1) {                             \
          const unsigned bit = unsigned(__builtin_ctz(maybe));                                                     \
          if (holds_at(p + bit, probes[k].upper)) {                                                                \
            found |= 1u << bit;                                                                                    \
            break;                                                                                                 \
          }                                                                                                        \
        }                                                                                                          \
      }                                                                                                            \
      if (found != 0) {                                                                                            \
        stop = p + __builtin_ctz(found);                                                                           \
        break;                                                                                                     \
      }                                                                                                            \
    }                                                                                                              \
    from = p;                                                                                                      \
    return stop;                                                                                                   \
  }

#if defined(__SSE2__)
struct Sse2 {
  using V = __m128i;
  static constexpr std::size_t kWidth = 16;
  static V load(const char* at) { return _mm_loadu_si128(reinterpret_cast<const V*>(at)); }
  static V splat(char c) { return _mm_set1_epi8(c); }
  static V eq(V a, V b) { return _mm_cmpeq_epi8(a, b); }
  static V both(V a, V b) { return _mm_and_si128(a, b); }
  static V either(V a, V b) { return _mm_or_si128(a, b); }
  static V but_not(V a, V b) { return _mm_andnot_si128(b, a); }
  static unsigned marks(V a) { return unsigned(_mm_movemask_epi8(a)); }
};

// Sixteen positions a step.
TARNEL_SCAN_KERNEL(scan_16, Sse2, )

const char* scan_16_any(const char*& p, const char* last, const Probe* probes, std::size_t n) {
  return n == 1 ? scan_16<1>(p, last, probes, n) : scan_16<0>(p, last, probes, n);
}
#endif

#if defined(__x86_64__) && defined(__GNUC__)
#define TARNEL_SCAN_32 1
#define TARNEL_AVX2 __attribute__((target("avx2")))
struct Avx2 {
  using V = __m256i;
  static constexpr std::size_t kWidth = 32;
  TARNEL_AVX2 static V load(const char* at) { return _mm256_loadu_si256(reinterpret_cast<const V*>(at)); }
  TARNEL_AVX2 static V splat(char c) { return _mm256_set1_epi8(c); }
  TARNEL_AVX2 static V eq(V a, V b) { return _mm256_cmpeq_epi8(a, b); }
  TARNEL_AVX2 static V both(V a, V b) { return _mm256_and_si256(a, b); }
  TARNEL_AVX2 static V either(V a, V b) { return _mm256_or_si256(a, b); }
  TARNEL_AVX2 static V but_not(V a, V b) { return _mm256_andnot_si256(b, a); }
  TARNEL_AVX2 static unsigned marks(V a) { return unsigned(_mm256_movemask_epi8(a)); }
};

// Thirty-two positions a step, on processors that have AVX2.
TARNEL_SCAN_KERNEL(scan_32, Avx2, TARNEL_AVX2)

TARNEL_AVX2 const char* scan_32_any(const char*& p, const char* last, const Probe* probes, std::size_t n) {
  return n == 1 ? scan_32<1>(p, last, probes, n) : scan_32<0>(p, last, probes, n);
}
#endif

bool wide_scan = true;

}  // namespace

void LineFilter::allow_wide_scan(bool allow) { wide_scan = allow; }

namespace {

bool has_avx2() {
#if defined(TARNEL_SCAN_32)
  static const bool has = __builtin_cpu_supports("avx2");
  return has && wide_scan;
#else
  return false;
#endif
}

}  // namespace

const char* LineFilter::stop_in(const char* begin, const char* end) const {
  // The line at `begin` is judged here, the rest below by their bytes.
  if (all_ || end - begin < std::ptrdiff_t(longest_ + 17)) return begin;
  if (static_cast<unsigned char>(*begin) >= 0x80 || *begin == kCtrlZ) return begin;
  Probe probes[kMaxTexts];
  const std::size_t n = texts_.size();
  for (std::size_t k = 0; k < n; ++k) {
    const Text& t = texts_[k];
    if (holds_at(begin, t.upper)) return begin;
    const char a = t.upper[t.first], b = t.upper[t.second];
    const char fold_a = ascii::is_letter(a) ? 0x20 : 0, fold_b = ascii::is_letter(b) ? 0x20 : 0;
    probes[k] = Probe{t.upper, t.first, t.second, fold_a, char(a | fold_a), fold_b, char(b | fold_b)};
  }
  const char* p = begin + 1;
  const char* const last = end - std::ptrdiff_t(longest_ + 16);  // every byte compared lies before `end`
  const char* stop = nullptr;
#if defined(TARNEL_SCAN_32)
  if (has_avx2()) stop = scan_32_any(p, last, probes, n);
#endif
#if defined(__SSE2__)
  if (!stop) stop = scan_16_any(p, last, probes, n);
#endif
  if (!stop) stop = scan_bytes(p, last, probes, n);
  if (!stop) stop = p;
  // Back to the start of its line.
  while (stop > begin && stop[-1] != '\n') --stop;
  return stop;
}

namespace {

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

std::size_t TextReader::skip_lines(const LineFilter& filter, bool count) {
  if (rules_ != Rules::Dos || ended_ || pos_ >= len_) return 0;
  const char* const from = buffer_ + pos_;
  const char* const to = filter.stop_in(from, buffer_ + len_);
  pos_ = std::size_t(to - buffer_);
  // Whole lines, each ended by its LF (a CR that ends no line stops the search).
  return count ? count_line_feeds(from, to) : 0;
}

// ---------------------------------------------------------------- FileWriter

FileWriter::~FileWriter() { abandon(); }

bool FileWriter::replace(const std::string& link_or_path) {
  abandon();
  error_ = 0;
  // A link is followed only to a file beside it: the file is replaced there,
  // in its own directory, and the link stays. One that leads elsewhere (a
  // system file, another area, a name not yet there) is never written through.
  const LinkWay way = where_link_leads(link_or_path);
  if (way.loop) return fail_with(ELOOP);
  if (way.link && !way.beside) return fail_with(kLinkLeadsOut);
  const std::string path = way.link ? way.file : link_or_path;
  struct stat st;
  mode_t mode = 0666 & ~current_umask();
  bool existed = stat(path.c_str(), &st) == 0;
  if (existed) {
    if (S_ISDIR(st.st_mode)) return fail_with(EISDIR);
    if (!S_ISREG(st.st_mode)) return fail_with(EINVAL);
    // As on DOS, a read-only file is not written over, whoever runs the program.
    if (!(st.st_mode & S_IWUSR)) return fail_with(EACCES);
    mode = st.st_mode & 07777;
  }
  fd_ = make_temp_beside(path, mode, temp_);
  if (fd_ < 0) return fail_with(errno);
  // The new file belongs to whoever owned the old one (a run as root must not
  // take a board user's files away from him); only root can do this, and
  // for anyone else the owner is the same already.
  if (existed && disk().set_owner(fd_, st.st_uid, st.st_gid)) disk().set_mode(fd_, mode);
  target_ = path;
  replacing_ = true;
  ok_ = true;
  return true;
}

bool FileWriter::create_new(const std::string& beside) {
  abandon();
  error_ = 0;
  fd_ = make_temp_beside(beside, 0666 & ~current_umask(), temp_);
  if (fd_ < 0) return fail_with(errno);
  target_.clear();
  replacing_ = false;
  ok_ = true;
  return true;
}

FileWriter::Publish FileWriter::publish(const std::string& target) {
  if (!committed_ || temp_.empty()) return Publish::Failed;
  // A hard link takes the name only when it is free, and whole at once.
  if (int e = disk().link(temp_, target); e != 0) {
    if (e == EEXIST) return Publish::Taken;
    // File systems without hard links (FAT): a rename that refuses to replace.
    if (int r = disk().rename_noreplace(temp_, target); r != 0) {
      if (r == EEXIST) return Publish::Taken;
      error_ = r;
      return Publish::Failed;
    }
    forget_temporary(temp_);
    temp_.clear();
  }
  abandon();  // the temporary name goes; the file stays under `target`
  committed_ = false;
  // The message is there for the mailer once its name is on the disk.
  return sync_directory_of(target, "a new message's name") ? Publish::Done : Publish::Failed;
}

void FileWriter::put(const char* data, std::size_t n) {
  pending_.append(data, n);
  if (pending_.size() >= (1u << 16)) flush();
}

bool FileWriter::fail_with(int error) {
  if (error_ == 0) error_ = error;  // the first failure is the reason
  return false;
}

bool FileWriter::flush() {
  if (fd_ < 0) return ok_ = false;
  if (!pending_.empty() && !write_all(fd_, pending_.data(), pending_.size())) ok_ = fail_with(errno);
  pending_.clear();
  return ok_;
}

void FileWriter::text(std::string_view s) {
  // A report holds hundreds of thousands of lines: their ends are searched for, not stepped to.
  for (std::size_t lf; (lf = s.find('\n')) != std::string_view::npos; s.remove_prefix(lf + 1)) {
    put(s.data(), lf);
    put("\r\n", 2);
  }
  put(s.data(), s.size());
}

void FileWriter::raw(std::string_view s) { put(s.data(), s.size()); }

bool FileWriter::prepare() {
  if (committed_) return true;
  if (fd_ < 0) return false;
  bool good = flush() && (disk().sync(fd_, "a new file's text before it takes its name") || fail_with(errno));
  good = (disk().close(fd_) || fail_with(errno)) && good;
  fd_ = -1;
  pending_.clear();
  if (!good) {
    drop_temp(temp_);
    temp_.clear();
    return false;
  }
  committed_ = true;
  return true;
}

bool FileWriter::put_in_place() {
  if (!committed_ || !replacing_ || temp_.empty()) return false;
  int renamed = disk().rename(temp_, target_);
  bool good = renamed == 0 || fail_with(renamed);
  if (!good) {
    drop_temp(temp_);
  } else {
    forget_temporary(temp_);
    // The new text is not the file's before its name is on the disk.
    good = sync_directory_of(target_, "a replaced file's name") || fail_with(errno);
  }
  temp_.clear();
  committed_ = false;
  return good;
}

bool FileWriter::commit() {
  if (!prepare()) return false;
  return !replacing_ || put_in_place();  // a create_new() file is named by publish()
}

void FileWriter::abandon() {
  if (fd_ >= 0) disk().close(fd_);
  fd_ = -1;
  committed_ = false;
  if (!temp_.empty()) drop_temp(temp_);
  temp_.clear();
  pending_.clear();
}

int replace_error(const std::string& path, bool probe) {
  if (probe) {
    FileWriter out;
    if (out.replace(path)) return 0;
    return out.error() != 0 ? out.error() : EINVAL;
  }
  const LinkWay way = where_link_leads(path);
  if (way.loop) return ELOOP;
  if (way.link && !way.beside) return kLinkLeadsOut;
  const Attributes a = attributes(path);
  if (a.exists && a.directory) return EISDIR;
  if (a.exists && a.read_only) return EACCES;
  if (path.find('/') == std::string::npos) return 0;
  const Attributes dir = attributes(directory_of(path));
  if (!dir.exists) return ENOENT;
  return dir.directory ? 0 : ENOTDIR;
}

// ---------------------------------------------------------------- attributes

Attributes attributes(const std::string& path) {
  Attributes a;
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return a;
  a.exists = true;
  a.directory = S_ISDIR(st.st_mode);
  a.hidden = base_of(path).starts_with('.');
  a.read_only = !(st.st_mode & S_IWUSR);
  return a;
}

bool name_exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

std::optional<std::string> read_raw(const std::string& path, std::size_t max, int* error) {
  auto data = read_start_and_close(open_regular(path, O_RDONLY), max);
  if (!data && error) *error = errno;
  return data;
}

bool append_synced(const std::string& path, std::string_view bytes) {
  // The file of that name itself: a link put there meanwhile is not written through.
  int fd = disk().open(path, O_WRONLY | O_APPEND | O_NOFOLLOW, 0);
  if (fd < 0) return false;
  bool good = disk().write(fd, bytes.data(), bytes.size()) && disk().sync(fd, "a tail appended behind a new text");
  return disk().close(fd) && good;
}

// ---------------------------------------------------------------- RawFile


RawFile::~RawFile() { close(); }

bool RawFile::open(const std::string& path, bool for_writing) {
  close();
  error_ = 0;
  if (for_writing && attributes(path).read_only) {
    error_ = EACCES;
    return false;
  }
  // Bytes written in place go into the file of that name itself, never through a link.
  int fd = for_writing ? disk().open(path, O_RDWR | O_NONBLOCK | O_NOFOLLOW, 0) : open_regular(path, O_RDONLY);
  if (fd < 0) {
    error_ = for_writing && errno == ELOOP ? kSymbolicLink : errno;
    return false;
  }
  if (for_writing) {
    if (!is_regular_fd(fd)) {
      disk().close(fd);
      error_ = EINVAL;
      return false;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  }
  fd_ = fd;
  return true;
}

std::size_t RawFile::read_at(std::uint64_t offset, void* data, std::size_t n) {
  std::size_t got = 0;
  while (fd_ >= 0 && got < n) {
    ssize_t r = pread(fd_, static_cast<char*>(data) + got, n - got, off_t(offset + got));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    got += std::size_t(r);
  }
  return got;
}

bool RawFile::write_at(std::uint64_t offset, const void* data, std::size_t n) {
  if (fd_ < 0) return false;
  written_ = true;
  if (disk().write_at(fd_, offset, data, n)) return true;
  error_ = errno;
  return false;
}

bool RawFile::close() {
  if (fd_ < 0) return true;
  bool good = true;
  if (written_ && !disk().sync(fd_, "bytes written in place (a reply's mark)") && errno != EINVAL) {
    error_ = errno;
    good = false;
  }
  if (!disk().close(fd_)) {
    if (good) error_ = errno;
    good = false;
  }
  fd_ = -1;
  written_ = false;
  return good;
}

// ---------------------------------------------------------------- moving and deleting

bool remove_file(const std::string& path) {
  Attributes a = attributes(path);
  if (!a.exists || a.directory || a.read_only) return false;
  return disk().unlink(path) == 0;
}

bool same_file(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  if (stat(a.c_str(), &sa) != 0 || stat(b.c_str(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

namespace {

std::string absolute_directory_of(const std::string& path) {
  std::string dir = directory_of(path);
  char* real = realpath(dir.c_str(), nullptr);
  if (!real) return dir;
  std::string r = real;
  free(real);
  return r;
}

// The text of a link that, standing at `target`, points to the file that the
// link `source` points to: its own text when that still reaches the file from
// the target's directory, else the file's path from the root.
std::string link_text_for(const std::string& text, const std::string& source, const std::string& target,
                          const struct stat& file) {
  if (text.front() == '/') return text;
  struct stat there;
  std::string from_target = directory_of(target) + "/" + text;
  if (stat(from_target.c_str(), &there) == 0 && there.st_dev == file.st_dev && there.st_ino == file.st_ino)
    return text;
  return absolute_directory_of(source) + "/" + text;
}

// The copy is in the target: it must be there for certain before the source
// goes, and the move is done only when the source is gone. Otherwise the copy
// goes again and the file stays where it was, in one place.
bool finish_copy_move(const std::string& source, const std::string& target) {
  if (sync_directory_of(target, "a copy's name before its source goes") && disk().unlink(source) == 0) return true;
  disk().unlink(target);
  sync_directory_of(target, "a copy taken back");
  return false;
}

// A rename's new name is on the disk before anything can make the old one's
// going certain: a file system may keep the two halves of a rename apart,
// and a power cut between them would lose the file. When that cannot be
// made sure, the file goes back.
bool new_name_certain(const std::string& source, const std::string& target) {
  if (sync_directory_of(target, "a moved file's new name")) return true;
  disk().rename(target, source);
  return false;
}

// A file of the areas that is a link moves as a link: the file it points to
// stays where it is, and its content is never copied into the areas.
bool move_link(const std::string& source, const std::string& target, const struct stat& file) {
  std::optional<std::string> own = read_link(source);
  if (!own) return false;
  const std::string text = link_text_for(*own, source, target, file);
  // The same text: on one file system the link itself is renamed.
  if (text == *own) {
    int e = disk().rename(source, target);
    if (e == 0) return new_name_certain(source, target);
    if (e != EXDEV) return false;
  }

  struct stat link_st;
  if (lstat(source.c_str(), &link_st) != 0) return false;
  if (int e = disk().symlink(text, target); e != 0) {
    // A file of that name is replaced. No temporary link: one left by a
    // killed run would be no regular file to clear away, while a stop between
    // these two steps loses only the file being replaced - the source link
    // is still there for the next run.
    if (e != EEXIST || disk().unlink(target) != 0 || disk().symlink(text, target) != 0) return false;
  }
  if (!disk().set_link_owner(target, link_st.st_uid, link_st.st_gid)) { /* only root can; the owner is ours */ }
  return finish_copy_move(source, target);
}

// The source's bytes, owner, bits and times in a new temporary file beside
// `target`, synced; its name in `temp`. False (and nothing left) on failure.
bool copy_beside(const std::string& source, const std::string& target, const struct stat& src, std::string& temp,
                 struct stat* copy) {
  int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  int out = make_temp_beside(target, src.st_mode & 07777, temp);
  if (out < 0) {
    ::close(in);
    return false;
  }
  bool good = true;
  char buf[1 << 16];
  for (;;) {
    ssize_t n = ::read(in, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) good = false;
    if (n <= 0) break;
    if (!write_all(out, buf, std::size_t(n))) {
      good = false;
      break;
    }
  }
  ::close(in);
  if (good) {
    if (disk().set_owner(out, src.st_uid, src.st_gid)) disk().set_mode(out, src.st_mode & 07777);
    const struct timespec times[2] = {src.st_atim, src.st_mtim};
    disk().set_times(out, times);  // the board's lists show the file's date
    good = disk().sync(out, "a copy across file systems before it takes its name");
  }
  if (good && copy) good = fstat(out, copy) == 0;
  good = disk().close(out) && good;
  if (!good) drop_temp(temp);
  return good;
}

}  // namespace

bool move_file(const std::string& source, const std::string& target) {
  struct stat src;
  if (stat(source.c_str(), &src) != 0 || !S_ISREG(src.st_mode)) return false;
  Attributes dst = attributes(target);
  if (dst.exists && (dst.directory || dst.read_only)) return false;
  if (same_file(source, target)) return false;
  struct stat link_st;
  if (lstat(source.c_str(), &link_st) == 0 && S_ISLNK(link_st.st_mode)) return move_link(source, target, src);
  if (int e = disk().rename(source, target); e != EXDEV) return e == 0 && new_name_certain(source, target);

  // Another file system: copy beside the target, then swap it in.
  std::string temp;
  if (!copy_beside(source, target, src, temp, nullptr)) return false;
  if (disk().rename(temp, target) != 0) {
    drop_temp(temp);
    return false;
  }
  forget_temporary(temp);
  return finish_copy_move(source, target);
}

namespace {

PutCopy identity_of(const std::string& path) {
  PutCopy out;
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return out;  // gone at once: no file of ours to build on
  out.result = PutCopy::Result::Done;
  out.device = std::uint64_t(st.st_dev);
  out.inode = std::uint64_t(st.st_ino);
  return out;
}

PutCopy taken() {
  PutCopy out;
  out.result = PutCopy::Result::Taken;
  return out;
}

// Errors of link() that mean only that this file system makes no hard link here.
bool no_hard_link(int e) { return e == EXDEV || e == EPERM || e == ENOTSUP || e == EMLINK || e == ENOSYS; }

// Where no hard link can be made on one file system (FAT, or a file of
// another owner under protected hard links): a rename that refuses to
// replace, and the new name synced at once, before any other directory's
// sync can make the old name's going certain.
PutCopy rename_in(const std::string& source, const std::string& target) {
  if (int e = disk().rename_noreplace(source, target); e != 0) return e == EEXIST ? taken() : PutCopy{};
  if (!sync_directory_of(target, "a moved file's new name")) {
    disk().rename_noreplace(target, source);
    return {};
  }
  PutCopy out = identity_of(target);
  out.source_gone = true;
  return out;
}

PutCopy put_copy_of(const std::string& source, const std::string& target) {
  struct stat src;
  if (stat(source.c_str(), &src) != 0 || !S_ISREG(src.st_mode)) return {};
  if (name_exists(target)) return taken();  // spares a copy that could not go in
  struct stat link_st;
  if (lstat(source.c_str(), &link_st) != 0) return {};
  if (S_ISLNK(link_st.st_mode)) {
    std::optional<std::string> own = read_link(source);
    if (!own) return {};
    const std::string text = link_text_for(*own, source, target, src);
    if (text == *own) {
      int e = disk().link(source, target);
      if (e == 0) return identity_of(target);
      if (e == EEXIST) return taken();
      if (e != EXDEV && no_hard_link(e)) return rename_in(source, target);
      if (e != EXDEV) return {};
    }
    // symlink() never replaces: a name that is taken stays as it is.
    if (int e = disk().symlink(text, target); e != 0) return e == EEXIST ? taken() : PutCopy{};
    if (!disk().set_link_owner(target, link_st.st_uid, link_st.st_gid)) { /* only root can; the owner is ours */ }
    return identity_of(target);
  }
  if (int e = disk().link(source, target); e == 0) return identity_of(target);
  else if (e == EEXIST) return taken();
  else if (e != EXDEV && no_hard_link(e)) return rename_in(source, target);
  else if (e != EXDEV) return {};

  std::string temp;
  struct stat copy;
  if (!copy_beside(source, target, src, temp, &copy)) return {};
  int e = disk().link(temp, target);
  // File systems without hard links (FAT): a rename that refuses to replace.
  if (e != 0 && e != EEXIST && no_hard_link(e)) {
    e = disk().rename_noreplace(temp, target);
    if (e == 0) forget_temporary(temp);
  }
  if (e != 0 || host::name_exists(temp)) drop_temp(temp);
  if (e == EEXIST) return taken();
  if (e != 0) return {};
  PutCopy out;
  out.result = PutCopy::Result::Done;
  out.device = std::uint64_t(copy.st_dev);
  out.inode = std::uint64_t(copy.st_ino);
  return out;
}

}  // namespace

PutCopy put_copy(const std::string& source, const std::string& target) {
  struct stat entry;
  if (lstat(source.c_str(), &entry) != 0) return {};
  PutCopy out = put_copy_of(source, target);
  out.source_device = std::uint64_t(entry.st_dev);
  out.source_inode = std::uint64_t(entry.st_ino);
  return out;
}

bool is_entry(const std::string& path, std::uint64_t device, std::uint64_t inode) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && std::uint64_t(st.st_dev) == device && std::uint64_t(st.st_ino) == inode;
}

bool holds_copy_of(const std::string& target, const std::string& source) {
  struct stat a, b;
  if (stat(target.c_str(), &a) != 0 || stat(source.c_str(), &b) != 0) return false;
  if (a.st_dev == b.st_dev && a.st_ino == b.st_ino) return true;
  if (!S_ISREG(a.st_mode) || !S_ISREG(b.st_mode) || a.st_size != b.st_size) return false;
  int fa = open_regular(target, O_RDONLY), fb = open_regular(source, O_RDONLY);
  bool same = fa >= 0 && fb >= 0;
  static char x[1 << 16], y[1 << 16];
  for (off_t at = 0; same;) {
    ssize_t n = pread(fa, x, sizeof x, at), m = pread(fb, y, sizeof y, at);
    if (n < 0 || n != m) same = false;
    else if (n == 0) break;
    else same = std::memcmp(x, y, std::size_t(n)) == 0;
    at += n;
  }
  if (fa >= 0) ::close(fa);
  if (fb >= 0) ::close(fb);
  return same;
}

}  // namespace host
