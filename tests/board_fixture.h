// SPDX-License-Identifier: GPL-2.0-or-later
// Lines of the board's list format for test fixtures.
#pragma once

#include <cstdio>
#include <string>

#include "area_box.h"  // box(): the three lines of an area header box

// A file line: name, size and date columns, the description from column 31.
inline std::string file_line(const std::string& name, const std::string& description) {
  char line[512];
  std::snprintf(line, sizeof line, "%-12s %8d %8s %s\n", name.c_str(), 12345, "11-20-95", description.c_str());
  return line;
}
