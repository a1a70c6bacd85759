// SPDX-License-Identifier: GPL-2.0-or-later
// Picks the files that still carry a placeholder description out of the
// board's file list and writes them, under their area boxes, to the report file.
#pragma once

#include <cstdint>

#include "common/config.h"

// What an extraction wrote into the report.
struct Extracted {
  std::uint64_t found = 0;  // file lines
  std::uint64_t areas = 0;  // area boxes with at least one of them
  bool area_header = false; // the list held an area header line at all
  std::uint64_t unreadable = 0;  // area directories that could not be read
};

// Whole-list extraction: every file line whose description begins with an
// adopt comment.
Extracted search_xlist(const Config& cfg);

// Single-area mode: every line of the first area numbered `area`.
Extracted search_area(const Config& cfg, std::int16_t area);
