// SPDX-License-Identifier: GPL-2.0-or-later
// The DIZ cleaner on any bytes: its result is one clean line within the width,
// and cleaning that line again changes nothing. Taken line by line, each line
// is such a line, no empty one stands first or last or beside another, and
// no more lines come than asked for; a line keeps the blanks in front of its
// text. A DIZ in UTF-8 is cut by characters, never within one.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "common/charset.h"
#include "tarneler/adoption/diz_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::size_t width = 1 + data[0];  // 1..256, so that cuts happen often
  const std::string_view raw(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::string text = clean_diz(raw, width);

  if (text.size() > width) std::abort();
  if (!text.empty() && (text.front() == ' ' || text.back() == ' ')) std::abort();
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7F || c == 0xFF) std::abort();
    if (c == ' ' && text[i + 1] == ' ') std::abort();
  }
  if (clean_diz(text, width) != text) std::abort();
  // A wider width never gives less.
  const std::string wider = clean_diz(raw, width + 40);
  if (wider.compare(0, text.size(), text) != 0) std::abort();

  const std::size_t most = 1 + data[0] % 50;
  const std::vector<std::string> lines = diz_lines(raw, width, most);
  if (lines.size() > most) std::abort();
  if (!lines.empty() && (lines.front().empty() || lines.back().empty())) std::abort();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // A line is its indent and a clean text behind it, within the width.
    const std::string& line = lines[i];
    const std::size_t indent = std::min(line.find_first_not_of(' '), line.size());
    if (line.size() > width || (!line.empty() && indent == line.size())) std::abort();
    if (clean_diz(line, width) != line.substr(indent)) std::abort();
    if (line.empty() && lines[i + 1].empty()) std::abort();
  }
  // Without a line end the text is one line, cleaned as a whole but for its indent.
  if (raw.find_first_of("\r\n") == std::string_view::npos && raw.find('\x1A') == std::string_view::npos) {
    if (lines.size() != (text.empty() ? 0u : 1u)) std::abort();
    if (!lines.empty() && !text.starts_with(lines[0].substr(lines[0].find_first_not_of(' ')))) std::abort();
  }

  // Read as UTF-8: within the width in characters, and never a character cut apart.
  if (diz_is_utf8(raw)) {
    const std::string utf8 = clean_diz(raw, width, true);
    if (!is_utf8(utf8)) std::abort();
    std::size_t chars = 0;
    for (char c : utf8) chars += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    if (chars > width) std::abort();
    for (const std::string& line : diz_lines(raw, width, most, true))
      if (!is_utf8(line)) std::abort();
  }
  return 0;
}
