// SPDX-License-Identifier: GPL-2.0-or-later
// What DOS showed of a file by its name: whether it exists, is a directory,
// hidden or read-only.
#pragma once

#include <string>

namespace host {

// Attributes as DOS shows them.
struct Attributes {
  bool exists = false;
  bool directory = false;
  bool hidden = false;     // the name begins with '.'
  bool read_only = false;  // the owner-write bit is clear
};
Attributes attributes(const std::string& path);

// True when something of that name exists on the host (a file, a directory,
// anything); a dangling link counts as existing.
bool name_exists(const std::string& path);

}  // namespace host
