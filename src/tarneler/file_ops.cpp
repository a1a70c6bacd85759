/*
 * Moves and deletes area files for the replies. Both operations first refuse unsuitable names,
 * then build the DOS path that is shown, and have the name cache turn it into the host path that
 * is acted on. The cache is told of a change only after the host reports success, so a failed
 * operation leaves it as it was.
 */
#include "tarneler/file_ops.h"

#include "common/console.h"
#include "common/text.h"
#include "host/dos_file.h"
#include "host/dos_path.h"
#include "tarneler/file_entry.h"

std::optional<std::string> area_file_path(const AreaTable& areas, int area, std::string_view name) {
  const std::string& dir = areas.directory(area);
  if (dir.empty()) return std::nullopt;
  std::string path = dir;
  // back() needs a non-empty string, which the return above ensures.
  if (path.back() != '\\') path += '\\';
  path += name;
  fancy_str(path);
  return path;
}

bool is_files_bbs_name(std::string_view name) { return equal_ignoring_case(name, "FILES.BBS"); }

bool is_own_path(const std::string& shown_source, const std::string& shown_target, const std::string& from,
                 const std::string& to) {
  // The shown paths are already capitalised, so D:\AREA1 and D:\Area1 match as text; the host is
  // asked only when the texts differ.
  return shown_source == shown_target || host::same_file(from, to);
}

CopyResult file_copying(const AreaTable& areas, std::int16_t area, std::int16_t move_to, const std::string& name,
                        host::NameCache& names) {
  if (!is_plain_name(name) || is_files_bbs_name(name)) return CopyResult::NotMoved;
  auto source = area_file_path(areas, area, name);
  if (!source) return CopyResult::NotMoved;
  auto target = area_file_path(areas, move_to, name);
  if (!target) {
    sayf("\nArea %d has no directory - File '%s' not moved!", move_to, name.c_str());
    return CopyResult::NotMoved;
  }

  std::string from = names.resolve(*source), to = host::spelled_like(names.resolve(*target), from);
  // This has to come before the move, which replaces a file already at the target.
  if (is_own_path(*source, *target, from, to)) {
    sayf("\nFile '%s' cannot moved to its own path!", name.c_str());
    say("\nSkipping!");
    return CopyResult::OwnPath;
  }
  sayf("\nMoving %s to %s", source->c_str(), target->c_str());
  if (!host::move_file(from, to)) return CopyResult::NotMoved;
  // Later lookups through the same cache must no longer find the file in the old area, but find it
  // in the new one.
  names.removed(from);
  names.added(to);
  return CopyResult::Moved;
}

KillResult file_killing(const AreaTable& areas, std::int16_t area, const std::string& name, host::NameCache& names) {
  if (!is_plain_name(name) || is_files_bbs_name(name)) return KillResult::NotKilled;
  auto path = area_file_path(areas, area, name);
  if (!path) return KillResult::NotKilled;
  sayf("\nKilling file %s", path->c_str());
  std::string file = names.resolve(*path);
  if (!host::remove_file(file)) return KillResult::NotKilled;
  names.removed(file);
  return KillResult::Killed;
}
