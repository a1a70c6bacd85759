// SPDX-License-Identifier: GPL-2.0-or-later
// The places of the files of the board's areas, as the moves and kills of a
// unit of work (tarneler/work_plan.h) see them. The moves and kills themselves,
// once file_copying and file_killing, are steps of that plan.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/system_files.h"

// The DOS path of a file in an area, as shown and opened: the area's directory,
// a backslash unless it ends in one, the name, capitalised (C:\Files\Game.Zip).
// Nothing when the area has no directory (none in the area table, or an empty one):
// such an area must never stand for the root of the drive.
std::optional<std::string> area_file_path(const AreaTable& areas, int area, std::string_view name);

// The directory part of such a path, with its separator (C:\Files\ or
// /srv/bbs/files/), in which the file is looked up: never the working
// directory.
std::string directory_of(const std::string& area_path);

// True for the name of the areas' description file, which the rewriting of
// files.bbs replaces itself: moving it would overwrite the target area's
// descriptions, so no reply may move or delete it.
bool is_files_bbs_name(std::string_view name);

// True when the two host paths are one file's place: the same text, or one
// file on the host (overlapping drive mappings, links). Copying a file onto
// itself would destroy it.
bool is_own_path(const std::string& shown_source, const std::string& shown_target, const std::string& from,
                 const std::string& to);
