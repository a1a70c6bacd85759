// SPDX-License-Identifier: GPL-2.0-or-later
#include "common/list_format.h"

#include <algorithm>
#include <cstdio>

#include "common/charset.h"
#include "common/file_name.h"
#include "common/text.h"

namespace list {

namespace {

// The characters of the boxes, code page 437 byte and UTF-8 form.
struct BoxChar {
  char cp437;
  std::string_view utf8;
};
constexpr BoxChar kBoxChars[] = {
    {char(0xB7), "\u2556"}, {char(0xBA), "\u2551"}, {char(0xBD), "\u255C"}, {char(0xC4), "\u2500"},
    {char(0xD0), "\u2568"}, {char(0xD2), "\u2565"}, {char(0xD3), "\u2559"}, {char(0xD6), "\u2553"},
    {char(0xC8), "\u255A"}, {char(0xC9), "\u2554"}, {char(0xCD), "\u2550"}, {char(0xBB), "\u2557"},
    {char(0xBC), "\u255D"},
};

bool is_box_byte(char c) {
  for (const BoxChar& b : kBoxChars)
    if (b.cp437 == c) return true;
  return false;
}

constexpr bool all_box_forms_begin_alike() {
  for (const BoxChar& b : kBoxChars)
    if (b.utf8[0] != char(0xE2)) return false;
  return true;
}
static_assert(all_box_forms_begin_alike(), "utf8_box_char() and leading_fast() look at lines beginning with 0xE2 only");

std::string_view utf8_of(char c) {
  for (const BoxChar& b : kBoxChars)
    if (b.cp437 == c) return b.utf8;
  return {};
}

// The length of the well-formed UTF-8 character at the start of `text`; 0
// when none begins there (a byte below 0x80 included).
std::size_t utf8_char_length(std::string_view text) {
  const auto lead = static_cast<unsigned char>(text[0]);
  std::size_t n = lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3 : lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
  if (n == 0 || text.size() < n) return 0;
  for (std::size_t i = 1; i < n; ++i)
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) return 0;
  return n;
}

}  // namespace

char utf8_box_char(std::string_view text, std::size_t& length) {
  // Every box character's form begins with this byte: most lines are passed by at once.
  length = 0;
  if (text.empty() || text[0] != char(0xE2)) return 0;
  for (const BoxChar& b : kBoxChars)
    if (text.starts_with(b.utf8)) {
      length = b.utf8.size();
      return b.cp437;
    }
  length = 0;
  return 0;
}

char leading(std::string_view line) {
  std::size_t length;
  char box = utf8_box_char(line, length);
  return length > 0 ? box : line[0];
}

bool begins_with_box_char(std::string_view text, char box, std::size_t& length) {
  length = 0;
  if (text.empty()) return false;
  if (text[0] == box) {
    length = 1;
    return true;
  }
  std::size_t n;
  if (utf8_box_char(text, n) == box && n > 0) {
    length = n;
    return true;
  }
  return false;
}

std::string box_line_for(std::string_view line, bool utf8) {
  std::string out;
  out.reserve(line.size() * (utf8 ? 3 : 1));
  if (!utf8) {
    for (std::size_t i = 0; i < line.size();) {
      std::size_t n;
      char box = utf8_box_char(line.substr(i), n);
      if (n > 0) {
        out += box;
        i += n;
      } else {
        out += line[i++];
      }
    }
    return out;
  }
  // A line in UTF-8 throughout has its box in UTF-8 already. In any other the
  // box bytes are code page 437; a UTF-8 character in the name whose lead byte
  // is no box byte is kept whole.
  if (is_utf8(line)) return std::string(line);
  for (std::size_t i = 0; i < line.size();) {
    std::size_t n = is_box_byte(line[i]) ? 0 : utf8_char_length(line.substr(i));
    if (n > 0) {
      out += line.substr(i, n);
      i += n;
    } else if (is_box_byte(line[i])) {
      out += utf8_of(line[i++]);
    } else {
      out += line[i++];
    }
  }
  return out;
}

std::string box_line_in(std::string_view line, Charset from, Charset to, Converters& converters) {
  if (from == to || to != Charset::Utf8 || is_utf8(line)) return box_line_for(line, to == Charset::Utf8);
  std::string out;
  out.reserve(line.size() * 3);
  // A middle line's frame is its first, second and last double bar: what
  // stands between them is the number and the name, all in the area's set,
  // where a box byte of code page 437 may be a letter (LATIN-1's Ä, Ö).
  const std::size_t first = line.find(kBoxMiddle), second = line.find(kBoxMiddle, first + 1),
                    last = line.rfind(kBoxMiddle);
  if (first != std::string_view::npos && second != std::string_view::npos && last > second &&
      line.find_first_not_of(' ') == first) {
    out += line.substr(0, first);
    out += utf8_of(kBoxMiddle);
    out += converters.convert(line.substr(first + 1, second - first - 1), from, to);
    out += utf8_of(kBoxMiddle);
    out += converters.convert(line.substr(second + 1, last - second - 1), from, to);
    out += utf8_of(kBoxMiddle);
    out += converters.convert(line.substr(last + 1), from, to);
    return out;
  }
  for (std::size_t i = 0; i < line.size();) {
    std::size_t n = i;
    while (n < line.size() && !is_box_byte(line[n])) ++n;
    out += converters.convert(line.substr(i, n - i), from, to);
    if (n < line.size()) out += utf8_of(line[n++]);
    i = n;
  }
  return out;
}

std::string_view description_behind_counter(std::string_view description) {
  for (size_t i = 0; i < 5 && i < description.size(); ++i)
    if (description[i] == ']') return skip(description.substr(i + 1));
  return description;
}

std::string_view description_proper(std::string_view description) {
  description = skip(description);
  if (description.starts_with('[')) description = description_behind_counter(description);
  return description;
}

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

template <typename Pred>
std::size_t run_of(std::string_view text, std::size_t at, Pred pred) {
  std::size_t n = 0;
  while (at + n < text.size() && pred(text[at + n])) ++n;
  return n;
}

// True when the line's name ends within its 12 columns: a DOS name, or a
// line without one. Most lines of a list are so, told by their first bytes.
bool name_fits_its_column(std::string_view line) {
  constexpr std::size_t kNameColumns = 12;
  if (line.starts_with('"')) return name_field_length(line) <= kNameColumns;
  for (std::size_t i = 0; i <= kNameColumns && i < line.size(); ++i)
    if (is_blank(line[i]) || line[i] == '\n') return true;
  return line.size() <= kNameColumns;
}

}  // namespace

bool skip_size_and_date(std::string_view text, std::size_t& i, bool report) {
  auto blanks = [&] {
    std::size_t n = run_of(text, i, is_blank);
    i += n;
    return n > 0;
  };
  if (!blanks()) return false;
  if (report && text.substr(i).starts_with("missing")) {
    i += 7;
    return i == text.size() || is_blank(text[i]);
  }
  std::size_t digits = run_of(text, i, is_digit);
  if (digits == 0) return false;
  i += digits;
  if (report && i < text.size() && text[i] == 'k') ++i;
  if (!blanks()) return false;
  for (int part = 0; part < 2; ++part) {
    if (run_of(text, i, is_digit) != 2 || i + 2 >= text.size() || text[i + 2] != '-') return false;
    i += 3;
  }
  std::size_t year = run_of(text, i, is_digit);
  i += year;
  return (year == 2 || year == 4) && (i == text.size() || is_blank(text[i]));
}

namespace {

// The columns between a long name and column 31: blanks alone, or a first
// word with a digit in it.
bool list_fields_to_column(std::string_view between) {
  std::size_t at = run_of(between, 0, is_blank);
  if (at == between.size()) return true;
  for (; at < between.size() && !is_blank(between[at]); ++at)
    if (is_digit(between[at])) return true;
  return false;
}

}  // namespace

std::string_view description_of(std::string_view line) {
  if (line.ends_with('\n')) line.remove_suffix(1);
  if (name_fits_its_column(line)) {
    if (line.size() <= kDescriptionColumn) return {};
    return description_proper(line.substr(kDescriptionColumn));
  }
  // A long name moves the columns behind it: its size and date; or a list
  // still keeps its descriptions in column 31; or a files.bbs has them
  // behind the name's blanks.
  std::size_t i = name_field_length(line);
  if (std::size_t behind = i; skip_size_and_date(line, behind, true)) return description_proper(line.substr(behind));
  // Column 31 only where what stands between the name and it is blanks, or
  // begins with a field of the list's own (a size, a date: it holds a digit);
  // a description's own blank in column 30 is no column.
  if (i + 1 < kDescriptionColumn && line.size() > kDescriptionColumn && is_blank(line[kDescriptionColumn - 1]) &&
      !is_blank(line[kDescriptionColumn]) && list_fields_to_column(line.substr(i, kDescriptionColumn - i)))
    return description_proper(line.substr(kDescriptionColumn));
  return description_proper(line.substr(i));
}

bool has_adopt_comment(std::string_view description, const std::vector<std::string_view>& adopt) {
  description = description_proper(description);
  for (std::string_view comment : adopt) {
    if (comment.empty()) break;
    if (starts_ignoring_case(description, comment)) return true;
  }
  return false;
}

std::string area_box(int number, std::string_view name) {
  constexpr char kRule = char(0xC4);
  char cell[32];
  // A blank always stands between the label and the number.
  std::snprintf(cell, sizeof cell, number < 1000 ? " Area-Number%4d " : " Area-Number %d ", number);
  const std::string number_cell = cell;
  const std::size_t room = 79 - 3 - number_cell.size() - 2;  // the name's blanks in front and behind
  if (name.size() > room) name = name.substr(0, room);
  const std::size_t name_cell = std::max<std::size_t>(40, name.size() + 2);
  std::string top = kBoxTop + std::string(number_cell.size(), kRule) + char(0xD2) + std::string(name_cell, kRule) +
                    char(0xB7) + "\n";
  std::string middle = kBoxMiddle + number_cell + kBoxMiddle + " " + std::string(name) +
                       std::string(name_cell - 1 - name.size(), ' ') + kBoxMiddle + "\n";
  std::string bottom = kBoxBottom + std::string(number_cell.size(), kRule) + char(0xD0) +
                       std::string(name_cell, kRule) + char(0xBD) + "\n";
  return top + middle + bottom;
}

std::string area_box_utf8(int number, std::string_view name) {
  // The box drawn for a name of as many plain letters, then the name put in
  // their place: the only 'x' of a box are the letters put there.
  std::size_t chars = 0, bytes = 0;
  while (bytes < name.size() && chars < 79) {
    const std::size_t n = utf8_char_length(name.substr(bytes));
    bytes += n > 0 ? n : 1;
    ++chars;
  }
  std::string box = box_line_for(area_box(number, std::string(chars, 'x')), true);
  const std::size_t at = chars == 0 ? std::string::npos : box.find('x');
  if (at == std::string::npos) return box;
  // As area_box cut the letters, so is the name cut: at a character.
  std::size_t kept = 0, taken = 0;
  while (taken < name.size() && box.compare(at + kept, 1, "x") == 0) {
    const std::size_t n = utf8_char_length(name.substr(taken));
    taken += n > 0 ? n : 1;
    ++kept;
  }
  return box.replace(at, kept, name.substr(0, taken));
}

std::int16_t area_number(std::string_view middle_line) {
  std::size_t first = 1;
  begins_with_box_char(middle_line, kBoxMiddle, first);
  const std::size_t column = kAreaColumn - 1 + std::max<std::size_t>(first, 1);
  if (middle_line.size() <= column) return 0;
  return read_number16(middle_line.substr(column));
}

}  // namespace list
