// SPDX-License-Identifier: GPL-2.0-or-later
// FidoNet addresses: zone:net/node.point.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// An address; point 0 = not a point system.
struct Address {
  std::uint16_t zone = 0, net = 0, node = 0, point = 0;
  bool operator==(const Address&) const = default;
};

// "zone:net/node" or "zone:net/node.point", each part a decimal number of
// 0 to 65535 and the zone not 0; nothing for any other text.
std::optional<Address> parse_address(std::string_view text);

// "2:2454/100" or, for a point, "2:2454/100.5".
std::string address_text(const Address& a);
