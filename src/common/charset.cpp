// SPDX-License-Identifier: GPL-2.0-or-later
#include "common/charset.h"

#include <cstdint>
#include <cstring>

#include "common/console.h"
#include "common/fatal.h"
#include "common/text.h"
#include "host/recoder.h"
#include "host/terminal.h"

namespace {

struct Named {
  const char* name;        // FTS-5003
  const char* iconv_name;  // the C library's
};

const Named& named(Charset set) {
  static const Named sets[] = {
      {"CP437", "IBM437"}, {"CP850", "IBM850"}, {"CP866", "IBM866"}, {"LATIN-1", "ISO-8859-1"}, {"UTF-8", "UTF-8"}};
  return sets[static_cast<int>(set)];
}

}  // namespace

std::optional<Charset> charset_named(std::string_view name) {
  for (Charset set : {Charset::CP437, Charset::CP850, Charset::CP866, Charset::Latin1, Charset::Utf8})
    if (equal_ignoring_case(name, named(set).name)) return set;
  if (equal_ignoring_case(name, "IBMPC")) return Charset::CP437;
  return std::nullopt;
}

const char* charset_name(Charset set) { return named(set).name; }

std::optional<Charset> charset_spelled(std::string_view name) {
  std::optional<Charset> set = charset_named(name);
  if (set && name == charset_name(*set)) return set;
  return std::nullopt;
}

std::string chrs_kludge(Charset set) {
  if (set == Charset::CP437) return {};
  // The level: 4 for UTF-8, 2 for the sets of 8 bits.
  return std::string("CHRS: ") + charset_name(set) + (set == Charset::Utf8 ? " 4" : " 2");
}

std::optional<std::string_view> chrs_name(std::string_view line) {
  if (!starts_ignoring_case(line, "CHRS:")) return std::nullopt;
  std::string_view rest = skip(line.substr(5));
  std::size_t end = 0;
  while (end < rest.size() && rest[end] != ' ' && rest[end] != '\t' && rest[end] != '\r' && rest[end] != '\n') ++end;
  return rest.substr(0, end);
}

void Utf8Check::feed(std::string_view piece) {
  const char* p = piece.data();
  const char* const end = p + piece.size();
  while (p < end) {
    if (!valid_) return;
    // A list is mostly ASCII: eight bytes below 0x80 are passed at once.
    if (pending_ == 0) {
      std::uint64_t word;
      while (end - p >= 8 && (std::memcpy(&word, p, 8), (word & 0x8080808080808080ull) == 0)) p += 8;
      if (p == end) return;
      // The last few: the word that ends with them, when the piece holds one.
      if (end - p < 8 && piece.size() >= 8 && (std::memcpy(&word, end - 8, 8), (word & 0x8080808080808080ull) == 0))
        return;
    }
    const auto c = static_cast<unsigned char>(*p++);
    if (pending_ > 0) {
      if (c < low_ || c > high_) {
        valid_ = false;
        return;
      }
      --pending_;
      low_ = 0x80;
      high_ = 0xBF;
      continue;
    }
    if (c < 0x80) continue;
    // The lead byte: how many follow, and where the first of them must lie
    // so that the form is the shortest and no surrogate (RFC 3629).
    if (c >= 0xC2 && c <= 0xDF) {
      pending_ = 1;
    } else if (c >= 0xE0 && c <= 0xEF) {
      pending_ = 2;
      if (c == 0xE0) low_ = 0xA0;
      if (c == 0xED) high_ = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      pending_ = 3;
      if (c == 0xF0) low_ = 0x90;
      if (c == 0xF4) high_ = 0x8F;
    } else {
      valid_ = false;
    }
  }
}

namespace {

// The length of the well-formed UTF-8 character at the start of `text`; 0
// when none begins there.
std::size_t well_formed_length(std::string_view text) {
  Utf8Check check;
  for (std::size_t n = 1; n <= 4 && n <= text.size(); ++n) {
    check.feed(text.substr(n - 1, 1));
    if (check.valid()) return n;
  }
  return 0;
}

// UTF-8 into UTF-8: every ill-formed sequence becomes '?' (iconv lets code
// points above U+10FFFF through). A broken character is stepped over as iconv's
// are: its lead byte and the continuation bytes it announces.
std::string well_formed(std::string_view text, std::size_t& unmapped) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    if (std::size_t n = well_formed_length(text.substr(i)); n > 0) {
      out += text.substr(i, n);
      i += n;
      continue;
    }
    const auto lead = static_cast<unsigned char>(text[i]);
    const std::size_t want = lead >= 0xF0 && lead <= 0xF7 ? 4 : lead >= 0xE0 && lead <= 0xEF ? 3 : lead >= 0xC0 && lead <= 0xDF ? 2 : 1;
    std::size_t n = 1;
    while (n < want && i + n < text.size() && (static_cast<unsigned char>(text[i + n]) & 0xC0) == 0x80) ++n;
    i += n;
    out += '?';
    ++unmapped;
  }
  return out;
}

}  // namespace

bool is_utf8(std::string_view text) {
  Utf8Check check;
  check.feed(text);
  return check.valid();
}

Converter::Converter(Charset from, Charset to) : from_(from), to_(to) {
  if (from == to) return;
  recoder_ = std::make_unique<host::Recoder>(named(from).iconv_name, named(to).iconv_name);
  if (!recoder_->ok())
    fail(format("\nThis system cannot convert texts from %s to %s\n", charset_name(from), charset_name(to)));
}

Converter::~Converter() = default;
Converter::Converter(Converter&&) noexcept = default;
Converter& Converter::operator=(Converter&&) noexcept = default;

std::string Converter::convert(std::string_view text, std::size_t& unmapped) {
  unmapped = 0;
  // UTF-8 into UTF-8 still is checked: a broken sequence must not reach the board.
  if (from_ == Charset::Utf8 && to_ == Charset::Utf8) return well_formed(text, unmapped);
  if (!recoder_) return std::string(text);
  return recoder_->convert(text, '?', unmapped);
}

std::string unmapped_note(std::size_t unmapped, Charset set) {
  if (unmapped == 0) return {};
  return format(" (%zu %s not in %s written as '?')", unmapped, unmapped == 1 ? "character" : "characters",
                charset_name(set));
}

Converter& Converters::get(Charset from, Charset to) {
  std::unique_ptr<Converter>& c = made_[std::size_t(from) * kSets + std::size_t(to)];
  if (!c) c = std::make_unique<Converter>(from, to);
  return *c;
}

std::string Converters::convert(std::string_view text, Charset from, Charset to, std::size_t& unmapped) {
  return get(from, to).convert(text, unmapped);
}

std::string Converters::convert(std::string_view text, Charset from, Charset to) {
  std::size_t unmapped;
  return convert(text, from, to, unmapped);
}

Charset AreaCharsets::of(int area) const {
  auto own = own_.find(area);
  return own == own_.end() ? board_ : own->second;
}

bool AreaCharsets::differ() const {
  for (const auto& [area, set] : own_)
    if (set != board_) return true;
  return false;
}

Charset AreaCharsets::dos_text(int area) const {
  const Charset set = of(area);
  return set == Charset::CP850 || set == Charset::CP866 ? set : Charset::CP437;
}

void say_text(std::string_view text, Charset set) {
  static Converters console;
  const std::optional<bool> utf8 = host::console_shows_utf8();
  if (!utf8) return say(text);  // no console mode yet: its text goes out as it is
  if (*utf8) return say_as_is(console.convert(text, set, Charset::Utf8));
  say(console.convert(text, set, Charset::CP437));
}
