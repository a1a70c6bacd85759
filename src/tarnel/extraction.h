// Picks the files that still carry a placeholder description out of the
// board's file list and writes them, under their area boxes, to the report file.
#pragma once

#include <cstdint>

#include "common/config.h"

// Whole-list extraction: every file line whose description begins with an
// adopt comment. Gives the number of file lines written (found).
std::uint64_t search_xlist(const Config& cfg);

// Single-area mode: every line of the first area numbered `area`.
std::uint64_t search_area(const Config& cfg, std::int16_t area);
