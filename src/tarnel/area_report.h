// SPDX-License-Identifier: GPL-2.0-or-later
// The report made from the areas themselves, for a board without a list of
// all its files: each area's files.bbs and the files in its directory.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

#include "common/config.h"
#include "common/system_files.h"
#include "tarnel/extraction.h"  // Extracted

// A line of the report for a file, in the layout of the board's list: the
// name in 12 columns, its size and its date (MM-DD-YY, local time) and the
// description from column 31. A size above 8 digits is given in kilobytes
// ("1234567k"), so that the description keeps its column; a file that is not
// on disk shows "missing" and no date. A name longer than 12 characters is
// written whole, and the columns behind it move.
std::string report_file_line(std::string_view name, const std::uint64_t* size, std::time_t date,
                             std::string_view description);

// Whole-area extraction: in area order, every file whose files.bbs line
// carries an adopt comment, and every plain file of the directory that has no
// line at all (with the first adopt comment as its description), under its
// area's box. Continuation lines (beginning with a blank or a tab) are passed
// over. Gives what was written.
Extracted search_areas(const Config& cfg, const AreaTable& areas);

// Single-area mode: every file of area `area`, from its lines and its
// directory, under the area's box (written even when no file follows).
Extracted search_one_area(const Config& cfg, const AreaTable& areas, std::int16_t area);
