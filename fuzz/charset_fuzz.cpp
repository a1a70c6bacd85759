// SPDX-License-Identifier: GPL-2.0-or-later
// The conversions between the sets on any bytes: what goes into a board in
// UTF-8 is well-formed, a '?' stands for each character the target lacks, and
// code page 437 goes to UTF-8 and back unchanged. The box rule keeps the rest
// of a line as it is.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "common/charset.h"
#include "common/list_format.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  static const Charset sets[] = {Charset::CP437, Charset::CP850, Charset::CP866, Charset::Latin1, Charset::Utf8};
  const Charset from = sets[data[0] % 5], to = sets[(data[0] / 5) % 5];
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

  Converter convert(from, to);
  std::size_t unmapped = 0;
  const std::string out = convert.convert(text, unmapped);
  if (to == Charset::Utf8 && !is_utf8(out)) std::abort();
  if (unmapped > text.size()) std::abort();
  if (from != Charset::Utf8 && from == to && (out != text || unmapped != 0)) std::abort();
  if (from == Charset::Utf8 && to == Charset::Utf8 && is_utf8(text) && (out != text || unmapped != 0)) std::abort();

  if (from == Charset::CP437) {
    Converter there(Charset::CP437, Charset::Utf8), back(Charset::Utf8, Charset::CP437);
    std::size_t a = 0, b = 0;
    if (back.convert(there.convert(text, a), b) != text || a != 0 || b != 0) std::abort();
  }

  // Into code page 437 the box rule is done in one step; a line of ASCII and
  // box bytes goes into UTF-8 and back unchanged.
  const std::string cp437_line = list::box_line_for(text, false);
  if (list::box_line_for(cp437_line, false) != cp437_line) std::abort();
  bool ascii_and_box = true;
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x80 && std::string_view("\xB7\xBA\xBD\xC4\xD0\xD2\xD3\xD6\xC8\xC9\xCD\xBB\xBC").find(c) == std::string_view::npos)
      ascii_and_box = false;
  if (ascii_and_box) {
    const std::string utf8_line = list::box_line_for(text, true);
    if (!is_utf8(utf8_line) || list::box_line_for(utf8_line, false) != text) std::abort();
  }
  return 0;
}
