// Where the search finds FD.SYS and FILES.RA, as the DOS paths the programs show.
#pragma once

#include <optional>
#include <string>

#include "common/system_files.h"

inline std::optional<std::string> f_fdsys() {
  auto hit = locate_system_file("FD", "FD.SYS");
  return hit ? std::optional<std::string>(hit->dos_path) : std::nullopt;
}

inline std::optional<std::string> f_rasys() {
  auto hit = locate_system_file("RA", "FILES.RA");
  return hit ? std::optional<std::string>(hit->dos_path) : std::nullopt;
}
