#include "common/list_format.h"

#include <algorithm>
#include <cstdio>

#include "common/text.h"

namespace list {

std::string_view description_behind_counter(std::string_view description) {
  for (size_t i = 0; i < 5 && i < description.size(); ++i)
    if (description[i] == ']') return skip(description.substr(i + 1));
  return description;
}

std::string_view description_of(std::string_view line) {
  if (line.size() <= kDescriptionColumn) return {};
  std::string_view d = line.substr(kDescriptionColumn);
  if (d.ends_with('\n')) d.remove_suffix(1);
  if (d.starts_with('[')) d = description_behind_counter(d);
  return d;
}

bool has_adopt_comment(std::string_view description, const std::vector<std::string_view>& adopt) {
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

std::int16_t area_number(std::string_view middle_line) {
  if (middle_line.size() <= kAreaColumn) return 0;
  return read_number16(middle_line.substr(kAreaColumn));
}

}  // namespace list
