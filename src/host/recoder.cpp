// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/recoder.h"

#include <cerrno>
#include <cstring>
#include <iconv.h>

namespace host {

namespace {

iconv_t handle(void* cd) { return static_cast<iconv_t>(cd); }

// How many bytes of `text` (which iconv refused at its first byte) make the
// one character to step over: a UTF-8 lead byte and the continuation bytes
// behind it, as many as it announces; any other byte alone.
std::size_t refused_length(std::string_view text, bool utf8) {
  if (!utf8) return 1;
  const auto lead = static_cast<unsigned char>(text[0]);
  std::size_t want = lead >= 0xF0 && lead <= 0xF7 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  if (lead >= 0xF8) want = 1;
  std::size_t n = 1;
  while (n < want && n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) ++n;
  return n;
}

}  // namespace

Recoder::Recoder(const char* from, const char* to) : utf8_source_(std::strcmp(from, "UTF-8") == 0) {
  iconv_t cd = iconv_open(to, from);
  if (cd != reinterpret_cast<iconv_t>(-1)) cd_ = cd;
}

Recoder::~Recoder() {
  if (cd_) iconv_close(handle(cd_));
}

std::string Recoder::convert(std::string_view text, char stand_in, std::size_t& refused) {
  refused = 0;
  std::string out;
  if (!cd_) return out;
  iconv(handle(cd_), nullptr, nullptr, nullptr, nullptr);  // a fresh start
  // Four bytes are the most any character of these sets takes in UTF-8.
  std::string buffer(text.size() * 4 + 16, '\0');
  char* in = const_cast<char*>(text.data());
  std::size_t in_left = text.size();
  while (in_left > 0) {
    char* to = buffer.data();
    std::size_t to_left = buffer.size();
    const std::size_t done = iconv(handle(cd_), &in, &in_left, &to, &to_left);
    const int error = errno;
    out.append(buffer.data(), buffer.size() - to_left);
    if (done != static_cast<std::size_t>(-1)) break;
    if (error == E2BIG) continue;
    // EILSEQ (a character the target lacks, or a broken sequence) and EINVAL
    // (a sequence cut short at the end) alike: the character is stepped over.
    const std::size_t n = refused_length(std::string_view(in, in_left), utf8_source_);
    in += n;
    in_left -= n;
    out += stand_in;
    ++refused;
  }
  // A target with shift states would want its closing bytes; these sets have none,
  // but the call is cheap and keeps the output whole for any set.
  char* to = buffer.data();
  std::size_t to_left = buffer.size();
  if (iconv(handle(cd_), nullptr, nullptr, &to, &to_left) != static_cast<std::size_t>(-1))
    out.append(buffer.data(), buffer.size() - to_left);
  return out;
}

}  // namespace host
