// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/line_filter.h"

#include <algorithm>
#include <cstring>

#include "host/ascii.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace host {
namespace {

constexpr char kCtrlZ = 0x1A;

}  // namespace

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

// For tests alone (their header declares it): false keeps the search to the
// processor's base instructions.
namespace test_hooks {
void allow_wide_scan(bool allow) { wide_scan = allow; }
}  // namespace test_hooks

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

}  // namespace host
