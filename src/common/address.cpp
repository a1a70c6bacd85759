// SPDX-License-Identifier: GPL-2.0-or-later
#include "common/address.h"

namespace {

// A decimal number of 1 to 5 digits up to 65535 at the start of `text`,
// which is moved behind it.
std::optional<std::uint16_t> number(std::string_view& text) {
  std::size_t n = 0;
  std::uint32_t value = 0;
  while (n < text.size() && n < 6 && text[n] >= '0' && text[n] <= '9') value = value * 10 + std::uint32_t(text[n++] - '0');
  if (n == 0 || n > 5 || value > 65535) return std::nullopt;
  text.remove_prefix(n);
  return std::uint16_t(value);
}

bool take(std::string_view& text, char c) {
  if (text.empty() || text.front() != c) return false;
  text.remove_prefix(1);
  return true;
}

}  // namespace

std::optional<Address> parse_address(std::string_view text) {
  Address a;
  auto zone = number(text);
  if (!zone || *zone == 0 || !take(text, ':')) return std::nullopt;
  auto net = number(text);
  if (!net || !take(text, '/')) return std::nullopt;
  auto node = number(text);
  if (!node) return std::nullopt;
  a.zone = *zone;
  a.net = *net;
  a.node = *node;
  if (take(text, '.')) {
    auto point = number(text);
    if (!point) return std::nullopt;
    a.point = *point;
  }
  if (!text.empty()) return std::nullopt;
  return a;
}

std::string address_text(const Address& a) {
  // Appended piece by piece: GCC 12 takes chained temporaries here for overlapping copies (-Wrestrict).
  std::string s = std::to_string(a.zone);
  s += ':';
  s += std::to_string(a.net);
  s += '/';
  s += std::to_string(a.node);
  if (a.point != 0) {
    s += '.';
    s += std::to_string(a.point);
  }
  return s;
}
