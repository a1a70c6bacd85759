// SPDX-License-Identifier: GPL-2.0-or-later
#include "common/file_name.h"

#include "common/quoted.h"

namespace {

bool is_control(unsigned char b) { return b < 0x20 || b == 0x7F; }
bool ends_word(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// The length of the quoted field `line` begins with; 0 when it begins with
// none: no quote, a quote never closed, or text glued behind the closing one.
std::size_t quoted_field(std::string_view line) {
  if (!line.starts_with('"')) return 0;
  const std::optional<std::size_t> length = quoted_length(line);
  if (!length || *length == 2) return 0;
  if (*length < line.size() && !ends_word(line[*length])) return 0;
  return *length;
}

}  // namespace

std::optional<std::string> name_refusal(std::string_view name, bool long_names) {
  if (name.empty() || name == "." || name == "..") return "is not a plain file name";
  for (char c : name) {
    // A board's paths take a backslash for a separator too, on any host.
    if (c == '/' || c == '\\') return "is not a plain file name";
    if (c == '\0' || is_control(static_cast<unsigned char>(c))) return "holds a control byte";
  }
  if (long_names) {
    if (name.size() > kLongestName) return "is longer than 255 bytes";
    return std::nullopt;
  }
  if (name.size() > kLongestDosName) return "is longer than a DOS name";
  for (char c : name) {
    if (c == ':') return "is not a plain file name";
    if (c == ' ') return "holds a blank, which no DOS name holds";
  }
  return std::nullopt;
}

bool is_dos_name(std::string_view name) { return !name_refusal(name, false); }

std::string written_name(std::string_view name) {
  if (name.find_first_of(" \"") == std::string_view::npos) return std::string(name);
  std::string out = "\"";
  for (char c : name) {
    out += c;
    if (c == '"') out += '"';
  }
  out += '"';
  return out;
}

std::size_t name_field_length(std::string_view line) {
  if (std::size_t quoted = quoted_field(line)) return quoted;
  std::size_t end = 0;
  while (end < line.size() && !ends_word(line[end])) ++end;
  return end;
}

std::string leading_name(std::string_view line) {
  if (std::size_t quoted = quoted_field(line)) return unquoted(line.substr(0, quoted));
  return std::string(line.substr(0, name_field_length(line)));
}

bool begins_with_quoted_name(std::string_view line) { return quoted_field(line) != 0; }
