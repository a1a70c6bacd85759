#include "common/list_format.h"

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

std::int16_t area_number(std::string_view middle_line) {
  if (middle_line.size() <= kAreaColumn) return 0;
  return read_number16(middle_line.substr(kAreaColumn));
}

}  // namespace list
