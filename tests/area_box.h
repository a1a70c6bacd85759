// SPDX-License-Identifier: GPL-2.0-or-later
// The area header box of the board's list format, for test fixtures: the
// three lines that open each area of a file list, a report or a quoted reply.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

// How wide a box's two cells are drawn in its top and bottom lines; a name
// cell of no columns draws a box of one cell, as some lists have it.
struct BoxShape {
  std::size_t number_cell = 17;
  std::size_t name_cell = 32;
};

namespace area_box_detail {
inline std::string rule(char left, char join, char right, BoxShape shape) {
  std::string line = left + std::string(shape.number_cell, '\xC4');
  if (shape.name_cell > 0) line += join + std::string(shape.name_cell, '\xC4');
  return line + right;
}
}  // namespace area_box_detail

// The top and the bottom line, without line end.
inline std::string box_top(BoxShape shape = {}) { return area_box_detail::rule('\xD6', '\xD2', '\xB7', shape); }
inline std::string box_bottom(BoxShape shape = {}) { return area_box_detail::rule('\xD3', '\xD0', '\xBD', shape); }

// The middle line, without line end: "\xBA Area-Number", `number` as written,
// " \xBA ", the name, blanks up to the last column of a line `width` wide (at
// least `gap` of them), and the closing '\xBA'.
inline std::string box_middle(std::string_view number, std::string_view name, std::size_t width,
                              std::size_t gap = 1) {
  std::string line = "\xBA Area-Number" + std::string(number) + " \xBA " + std::string(name);
  const std::size_t fill = width > line.size() + 1 ? width - 1 - line.size() : 0;
  return line + std::string(std::max(fill, gap), ' ') + "\xBA";
}

// The middle line of area `area`, its number right-aligned in four columns,
// as wide as the top line of `shape`.
inline std::string box_middle(int area, std::string_view name, BoxShape shape = {}) {
  std::string number = std::to_string(area);
  number.insert(0, number.size() < 4 ? 4 - number.size() : 0, ' ');
  const std::size_t width = 2 + shape.number_cell + (shape.name_cell > 0 ? 1 + shape.name_cell : 0);
  return box_middle(number, name, width);
}

// The three lines of area `area`'s box, each with its "\n".
inline std::string box(int area, std::string_view name, BoxShape shape = {}) {
  return box_top(shape) + "\n" + box_middle(area, name, shape) + "\n" + box_bottom(shape) + "\n";
}

// The box characters of code page 437 in their UTF-8 forms, as an editor or a
// list writer working in UTF-8 draws them.
inline std::string utf8_box(const std::string& cp437) {
  std::string out;
  for (char c : cp437) switch (static_cast<unsigned char>(c)) {
      case 0xB7: out += "\u2556"; break;
      case 0xBA: out += "\u2551"; break;
      case 0xBD: out += "\u255C"; break;
      case 0xC4: out += "\u2500"; break;
      case 0xD0: out += "\u2568"; break;
      case 0xD2: out += "\u2565"; break;
      case 0xD3: out += "\u2559"; break;
      case 0xD6: out += "\u2553"; break;
      default: out += c;
    }
  return out;
}
