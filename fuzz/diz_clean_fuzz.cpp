// The DIZ cleaner on any bytes: its result is one clean line within the width,
// and cleaning that line again changes nothing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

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
  return 0;
}
