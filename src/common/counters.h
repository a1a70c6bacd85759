// SPDX-License-Identifier: GPL-2.0-or-later
// The progress counters of the runs over lists, one place for their look:
// "\rLine %-4d" for every line read, " Found %d" behind it for every file found.
#pragma once

#include <cstdint>

#include "common/console.h"

inline void say_line_count(std::uint64_t lines) { progress("\rLine ", lines, 4); }
inline void say_found(std::uint64_t found) { progress(" Found ", found, 0); }
