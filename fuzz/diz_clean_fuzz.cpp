// The DIZ cleaner on any bytes: its result is one clean line within the width,
// and cleaning that line again changes nothing. Taken line by line, each line
// is such a line, no empty one stands first or last or beside another, and
// no more lines come than asked for.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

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
    if (clean_diz(lines[i], width) != lines[i]) std::abort();
    if (lines[i].empty() && lines[i + 1].empty()) std::abort();
  }
  // Without a line end the text is one line, cleaned as a whole.
  if (raw.find_first_of("\r\n") == std::string_view::npos && raw.find('\x1A') == std::string_view::npos) {
    const std::vector<std::string> one = text.empty() ? std::vector<std::string>{} : std::vector<std::string>{text};
    if (lines != one) std::abort();
  }
  return 0;
}
