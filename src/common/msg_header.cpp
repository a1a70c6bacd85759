// SPDX-License-Identifier: GPL-2.0-or-later
#include "common/msg_header.h"

#include <cstring>

#include <optional>

#include "host/ascii.h"

// Reads and writes the header's fields in its byte array and gathers a message's addresses.
// Numbers are put together byte by byte, low byte first, whatever the machine's own order: 0x34
// 0x12 is 0x1234. Offsets are the caller's to keep within the array, with room for the whole
// field. For the addresses, header_addresses() comes first and take_control_line() then lays each
// control line over its result.
std::uint16_t msg_header::word(std::size_t offset) const {
  return std::uint16_t(bytes[offset] | (bytes[offset + 1] << 8));
}

void msg_header::set_word(std::size_t offset, std::uint16_t value) {
  bytes[offset] = static_cast<unsigned char>(value & 0xFF);
  bytes[offset + 1] = static_cast<unsigned char>(value >> 8);
}

std::uint32_t msg_header::dword(std::size_t offset) const {
  // Widened before the shift, as a word would be promoted to a signed int.
  return std::uint32_t(word(offset)) | (std::uint32_t(word(offset + 2)) << 16);
}

void msg_header::set_dword(std::size_t offset, std::uint32_t value) {
  set_word(offset, std::uint16_t(value & 0xFFFF));
  set_word(offset + 2, std::uint16_t(value >> 16));
}

// The view points into `bytes`: it lasts no longer than the header and shows later changes. A
// field without a terminator gives all its `size` bytes.
std::string_view msg_header::text(std::size_t offset, std::size_t size) const {
  const char* start = reinterpret_cast<const char*>(bytes.data() + offset);
  std::size_t n = 0;
  while (n < size && start[n] != '\0') ++n;
  return std::string_view(start, n);
}

void msg_header::set_text(std::size_t offset, std::size_t size, std::string_view value) {
  // `size` must be at least 1, else size - 1 wraps round. In a field of 36 bytes a name of 40
  // keeps 35.
  std::size_t n = std::min(value.size(), size - 1);
  std::memcpy(bytes.data() + offset, value.data(), n);
  // Zeroes the whole rest, so that nothing of a longer old text stays behind the terminator.
  std::memset(bytes.data() + offset + n, 0, size - n);
}

MessageAddresses header_addresses(const msg_header& h) {
  MessageAddresses a;
  a.from.net = h.word(msg_header::origNet);
  a.from.node = h.word(msg_header::origNode);
  a.to.net = h.word(msg_header::destNet);
  a.to.node = h.word(msg_header::destNode);
  return a;
}

namespace {

// A point number as a tosser writes it: digits without a leading zero, 0 to 65535.
std::optional<std::uint16_t> plain_number(std::string_view text) {
  // Five digits make at most 99999, so `n` cannot overflow before the check against 65535.
  if (text.empty() || text.size() > 5 || (text.size() > 1 && text[0] == '0')) return std::nullopt;
  std::uint32_t n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + std::uint32_t(c - '0');
  }
  if (n > 65535) return std::nullopt;
  return std::uint16_t(n);
}

// The text behind "KEYWORD " or "KEYWORD: " when the line begins so, case ignored.
std::optional<std::string_view> behind(std::string_view line, std::string_view keyword) {
  if (!host::ascii::starts_ignoring_case(line, keyword)) return std::nullopt;
  line.remove_prefix(keyword.size());
  if (line.starts_with(':')) line.remove_prefix(1);
  // Refuses a longer word that merely begins with the keyword, such as "TOPTX 3".
  if (!line.starts_with(' ')) return std::nullopt;
  return line.substr(1);
}

// The highest point number: points are 16-bit signed in the tools that read them.
constexpr std::uint16_t kHighestPoint = 32767;

}  // namespace

bool take_control_line(std::string_view line, MessageAddresses& a) {
  if (auto rest = behind(line, "TOPT")) {
    auto point = plain_number(*rest);
    if (!point) return false;
    a.to.point = *point;
    return true;
  }
  if (auto rest = behind(line, "FMPT")) {
    ++a.fmpt_lines;
    auto point = plain_number(*rest);
    // "FMPT 0" and "FMPT 40000" are plain numbers but land in odd_fmpt.
    if (point && *point >= 1 && *point <= kHighestPoint)
      a.from.point = *point;
    else
      a.odd_fmpt = std::string(*rest);
    return true;
  }
  if (auto rest = behind(line, "INTL")) {
    std::size_t blank = rest->find(' ');
    if (blank == std::string_view::npos) return false;
    auto to = parse_address(rest->substr(0, blank)), from = parse_address(rest->substr(blank + 1));
    // Both addresses are checked before `a` is touched.
    if (!to || !from || to->point != 0 || from->point != 0) return false;
    // Keeps the point already there, so INTL may come before or after TOPT and FMPT.
    a.to = Address{to->zone, to->net, to->node, a.to.point};
    a.from = Address{from->zone, from->net, from->node, a.from.point};
    a.intl = true;
    ++a.intl_lines;
    return true;
  }
  return false;
}
