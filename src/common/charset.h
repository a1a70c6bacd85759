// SPDX-License-Identifier: GPL-2.0-or-later
// The character sets a board's texts and the sysop's replies come in, by the
// names of FTS-5003, and the conversion of texts between them.
#pragma once

#include <array>
#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace host {
class Recoder;
}

enum class Charset { CP437, CP850, CP866, Latin1, Utf8 };

// The set of a name, case ignored: CP437 (or IBMPC, its older name), CP850,
// CP866, LATIN-1, UTF-8. Nothing for any other name.
std::optional<Charset> charset_named(std::string_view name);

// The name as FTS-5003 writes it ("LATIN-1").
const char* charset_name(Charset set);

// The set whose name is exactly `name` as charset_name() writes it: the one
// spelling of a set in the programs' own files.
std::optional<Charset> charset_spelled(std::string_view name);

// The CHRS control line of a message in the set, without its 0x01 and line
// end ("CHRS: UTF-8 4"); empty for CP437, which needs none.
std::string chrs_kludge(Charset set);

// The name a CHRS control line gives (its text behind the 0x01: "CHRS: CP866 2"
// gives "CP866"); nothing for any other line.
std::optional<std::string_view> chrs_name(std::string_view control_line);

// True when the whole text is well-formed UTF-8.
bool is_utf8(std::string_view text);

// The same over a text that comes in pieces: a character may be split between two.
class Utf8Check {
 public:
  void feed(std::string_view piece);
  // True when everything fed so far, taken as one text, is well-formed.
  bool valid() const { return valid_ && pending_ == 0; }

 private:
  bool valid_ = true;
  int pending_ = 0;          // continuation bytes still due
  unsigned char low_ = 0x80;  // the range the next continuation byte must lie in
  unsigned char high_ = 0xBF;
};

// Texts of one set converted into another. A character the target set lacks
// becomes '?' and is counted.
class Converter {
 public:
  // Ends the run when the C library cannot convert between the two sets.
  Converter(Charset from, Charset to);
  ~Converter();
  Converter(Converter&&) noexcept;
  Converter& operator=(Converter&&) noexcept;

  Charset from() const { return from_; }
  Charset to() const { return to_; }

  // `unmapped` gets the number of characters written as '?'.
  std::string convert(std::string_view text, std::size_t& unmapped);

 private:
  Charset from_, to_;
  std::unique_ptr<host::Recoder> recoder_;  // none when the sets are the same
};

// What the console line of a changed description adds when `unmapped`
// characters of it are not in `set`: " (2 characters not in CP437 written as '?')";
// empty for none.
std::string unmapped_note(std::size_t unmapped, Charset set);

// Converters between the sets, each made once when it is first asked for:
// a run converts thousands of texts between the same few sets.
class Converters {
 public:
  Converter& get(Charset from, Charset to);
  // `text` in `to`; `unmapped` gets the number of characters written as '?'.
  std::string convert(std::string_view text, Charset from, Charset to, std::size_t& unmapped);
  // The same where the count is not needed.
  std::string convert(std::string_view text, Charset from, Charset to);

 private:
  static constexpr std::size_t kSets = 5;
  std::array<std::unique_ptr<Converter>, kSets * kSets> made_;
};

// The set of each area: the board's (Charset <set>), else the one a Charset
// line names for it (Charset <set> <area> ...).
class AreaCharsets {
 public:
  AreaCharsets(Charset board = Charset::CP437, std::map<int, Charset> own = {})
      : board_(board), own_(std::move(own)) {}
  Charset board() const { return board_; }
  Charset of(int area) const;
  // True when an area has a set other than the board's.
  bool differ() const;
  // The set a report of all areas is written in: the board's, or UTF-8 when
  // the areas' sets differ, so that each area's text comes through whole.
  Charset report() const { return differ() ? Charset::Utf8 : board_; }
  // The set a foreign list or a DIZ that is not UTF-8 is read in for an
  // area: the area's when that is a DOS code page, else code page 437.
  Charset dos_text(int area) const;

 private:
  Charset board_;
  std::map<int, Charset> own_;
};

// A console message whose text is in `set` (a change line in its area's
// set), converted once for the console: in a UTF-8 locale into UTF-8, as it
// was stored; in any other into code page 437, a character that set lacks
// as '?'. Its line breaks are the console's.
void say_text(std::string_view text, Charset set);
