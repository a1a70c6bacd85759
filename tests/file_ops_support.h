// file_copying and file_killing for one file, each with a name cache of its
// own; the programs pass one cache for the whole work list.
#pragma once

#include <cstdint>
#include <string>

#include "host/dos_name_cache.h"
#include "tarneler/file_ops.h"

inline CopyResult file_copying(const AreaTable& areas, std::int16_t area, std::int16_t move_to,
                                 const std::string& name) {
  host::NameCache names;
  return file_copying(areas, area, move_to, name, names);
}

inline KillResult file_killing(const AreaTable& areas, std::int16_t area, const std::string& name) {
  host::NameCache names;
  return file_killing(areas, area, name, names);
}
