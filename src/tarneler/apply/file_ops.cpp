// SPDX-License-Identifier: GPL-2.0-or-later
#include "tarneler/apply/file_ops.h"

#include "common/text.h"
#include "host/file_moves.h"
#include "host/dos_path.h"

std::optional<std::string> area_file_path(const AreaTable& areas, int area, std::string_view name) {
  const std::string& dir = areas.directory(area);
  if (dir.empty()) return std::nullopt;
  // A host directory (FILES.RA may hold one) keeps its slashes and its spelling.
  const char separator = dir.front() == '/' ? '/' : '\\';
  std::string path = dir;
  if (path.back() != separator) path += separator;
  path += name;
  return shown_path(path);
}

std::string directory_of(const std::string& area_path) {
  // A host directory ends at its last '/', a DOS one at its last '\'.
  std::size_t sep = area_path.find_last_of(area_path.starts_with('/') ? '/' : '\\');
  return sep == std::string::npos ? std::string() : area_path.substr(0, sep + 1);
}

bool is_files_bbs_name(std::string_view name) { return equal_ignoring_case(name, "FILES.BBS"); }

bool is_own_path(const std::string& shown_source, const std::string& shown_target, const std::string& from,
                 const std::string& to) {
  return shown_source == shown_target || host::same_file(from, to);
}
