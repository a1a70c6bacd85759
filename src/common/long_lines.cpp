// SPDX-License-Identifier: GPL-2.0-or-later
#include "common/long_lines.h"

#include "common/console.h"
#include "common/text.h"
#include "host/text_reader.h"

bool cut_at_word(std::string& text, std::size_t width) {
  if (text.size() <= width) return false;
  std::size_t cut = width;
  if (text[cut] != ' ' && text[cut] != '\t') {
    const std::size_t blank = text.find_last_of(" \t", cut);
    if (blank != std::string::npos && blank > 0) cut = blank;
    // No blank: a UTF-8 character is not split (in code page 437 this takes
    // off no more than three characters of the word).
    else
      while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  }
  text.resize(cut);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
  return true;
}

LongLineNote::LongLineNote(host::TextReader& in, std::string shown) : in_(in), shown_(std::move(shown)) {
  in.cut_lines_at(host::TextReader::kLongestLine);
}

void LongLineNote::after_read(std::uint64_t line) {
  if (said_ || !in_.cut()) return;
  said_ = true;
  sayf("\nLine %llu of %s is longer than %zu KB - cut there, its rest passed over\n", (unsigned long long)line,
       ::shown(shown_).c_str(), host::TextReader::kLongestLine / 1024);
}
