// SPDX-License-Identifier: GPL-2.0-or-later
// A value in double quotes, the way a path with blanks is written in the
// configuration: "/srv/ftn/files/my area". A doubled quote inside stands for
// one quote, as names are written in files.bbs: "a""b" is a"b.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// The length of the quoted text that `text` begins with, both quotes
// included; nothing when its quote is never closed. `text` begins with '"'.
std::optional<std::size_t> quoted_length(std::string_view text);

// What stands between the quotes of a text of quoted_length(), each doubled
// quote as one.
std::string unquoted(std::string_view quoted);
