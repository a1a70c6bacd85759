// SPDX-License-Identifier: GPL-2.0-or-later
// Entries of a work list for tests: a new description, a kill, a move.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "tarneler/apply/file_entry.h"

inline file_entry describe(std::int16_t area, std::string name, std::string description) {
  file_entry e;
  e.area = area;
  e.name = std::move(name);
  e.description = std::move(description);
  return e;
}
inline file_entry kill(std::int16_t area, std::string name) {
  file_entry e = describe(area, std::move(name), "");
  e.kill = 1;
  return e;
}
inline file_entry move(std::int16_t area, std::int16_t to, std::string name, std::string description = "") {
  file_entry e = describe(area, std::move(name), std::move(description));
  e.move_to = to;
  return e;
}
