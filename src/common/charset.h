// SPDX-License-Identifier: GPL-2.0-or-later
// The character sets a board's texts and the sysop's replies come in, by the
// names of FTS-5003, and the conversion of texts between them.
#pragma once

#include <cstddef>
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

// The console shows code page 437 (the terminal puts it into its own set).
// Texts of a board in another set are converted for it: set once the
// configuration is read.
void set_console_board_charset(Charset board);

// A text of the board (a description from its files.bbs) as the console
// shows it: in code page 437, a character that set lacks and every control
// character as '?'.
std::string shown_board_text(std::string_view text);
