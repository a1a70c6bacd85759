// Moving and deleting the files of the board's areas.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/system_files.h"
#include "host/dos_name_cache.h"

// The DOS path of a file in an area, as shown and opened: the area's directory,
// a backslash unless it ends in one, the name, capitalised (C:\Files\Game.Zip).
// Nothing when the area has no directory (outside 1..200, or empty in FILES.RA):
// such an area must never stand for the root of the drive.
std::optional<std::string> area_file_path(const AreaTable& areas, int area, std::string_view name);

// True for the name of the areas' description file, which the rewriting of
// files.bbs replaces itself: moving it would overwrite the target area's
// descriptions, so no reply may move or delete it.
bool is_files_bbs_name(std::string_view name);

enum class CopyResult {
  Moved,
  OwnPath,   // source and target are the same file: nothing done
  NotMoved,  // the source is untouched
};
enum class KillResult { Killed, NotKilled };

// Moves `name` from area `area` to area `move_to`. A caller acting on many
// files passes one cache for all of them.
CopyResult file_copying(const AreaTable& areas, std::int16_t area, std::int16_t move_to, const std::string& name,
                        host::NameCache& names);

// Deletes `name` from area `area` (never a directory nor a read-only file).
KillResult file_killing(const AreaTable& areas, std::int16_t area, const std::string& name, host::NameCache& names);

// True when the two host paths are one file's place: the same text, or one
// file on the host (overlapping drive mappings, links). Copying a file onto
// itself would destroy it.
bool is_own_path(const std::string& shown_source, const std::string& shown_target, const std::string& from,
                 const std::string& to);
