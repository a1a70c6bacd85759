// SPDX-License-Identifier: GPL-2.0-or-later
#include "common/system_files.h"

#include <cstring>
#include <vector>

#include "common/console.h"
#include "common/failure_reason.h"
#include "common/fatal.h"
#include "common/text.h"
#include "host/ascii.h"
#include "host/dos_dir.h"
#include "host/raw_file.h"
#include "host/dos_path.h"

namespace {

// A system file as the search found it: its DOS path, upper-cased as DOS gives
// it, and the host file that the search saw (the upper-cased text could name
// another directory on a host whose names differ in case).
struct Located {
  std::string dos_path;
  std::string host_path;
};

std::optional<Located> found_at(const std::string& candidate) {
  auto found = host::find_files(candidate, host::Search::Everything);
  if (found.empty()) return std::nullopt;
  return Located{host::ascii::upper(candidate), found.front().host_path};
}

// Where a system file is looked for: the directory that `variable` names,
// then the current directory.
std::vector<std::string> candidates(const char* variable, const char* file_name) {
  std::vector<std::string> places;
  if (auto value = host::environment(variable)) {
    std::string candidate = *value;
    if (candidate.empty() || candidate.back() != '\\') candidate += '\\';
    candidate += file_name;
    places.push_back(std::move(candidate));
  }
  std::string candidate = host::current_directory();
  if (candidate.size() > 3) candidate += '\\';
  candidate += file_name;
  places.push_back(std::move(candidate));
  return places;
}

std::optional<Located> locate(const char* variable, const char* file_name) {
  for (const std::string& candidate : candidates(variable, file_name))
    if (auto hit = found_at(candidate)) return hit;
  return std::nullopt;
}

[[noreturn]] void not_found(const char* file_name, const char* variable) {
  // The host paths too: a drive without its TARNEL_DRIVE_ variable is seen at once.
  std::string places;
  for (const std::string& candidate : candidates(variable, file_name))
    places += (places.empty() ? "" : " and ") + shown(host::resolve(candidate));
  fail(format("\n%s was not found!\n\nCheck your enviornment for %s\nor change to directory where your\n%s is located!\n"
              "Looked for at %s\n",
              file_name, variable, file_name, places.c_str()));
}

// A system file that was found but does not open or read: which one, and why.
[[noreturn]] void cannot_open(const Located& file, int error) {
  fail(format("\nError opening %s: %s\n\n", shown_path(file.dos_path).c_str(),
              failure_reason(file.dos_path, error).c_str()));
}

std::uint16_t word_at(const std::string& data, std::size_t offset) {
  return std::uint16_t(static_cast<unsigned char>(data[offset]) |
                       (static_cast<unsigned char>(data[offset + 1]) << 8));
}

// A zero-terminated text at `offset`, ending at `limit` at the latest.
std::string text_at(const std::string& data, std::size_t offset, std::size_t limit) {
  limit = std::min(limit, data.size());
  std::size_t end = offset;
  while (end < limit && data[end] != '\0') ++end;
  return data.substr(offset, end - offset);
}

void read_fd_sys(SystemFiles& sys) {
  auto path = locate("FD", "FD.SYS");
  if (!path) not_found("FD.SYS", "FD");
  int error = 0;
  auto data = host::read_raw(path->host_path, fdsys::kReadSize, &error);
  if (!data) cannot_open(*path, error);
  // A file too short for the fields read would give zero bytes as the netmail directory.
  if (data->size() < fdsys::kVersion + 2) fail("\nFD.SYS is too short, Data unusable!\n\n");
  if (word_at(*data, fdsys::kVersion) != fdsys::kVersionWanted)
    fail("Wrong Version Number, Data maybe unusable!\n");
  if (data->size() <= fdsys::kUser) fail("\nFD.SYS is too short, Data unusable!\n\n");

  sys.NETMAILpath = text_at(*data, fdsys::kNetmail, fdsys::kZone);
  sys.ADR.zone = word_at(*data, fdsys::kZone);
  sys.ADR.net = word_at(*data, fdsys::kZone + 2);
  sys.ADR.node = word_at(*data, fdsys::kZone + 4);
  sys.ADR.point = word_at(*data, fdsys::kZone + 6);
  sys.USERname = text_at(*data, fdsys::kUser, data->size());
}

std::string area_name_at(const unsigned char* record);

void read_files_ra(SystemFiles& sys) {
  auto path = locate("RA", "FILES.RA");
  if (!path) not_found("FILES.RA", "RA");
  int error = 0;
  auto data = host::read_raw(path->host_path, filesra::kRecord * AreaTable::kAreas, &error);
  if (!data) cannot_open(*path, error);
  std::vector<unsigned char> records(filesra::kRecord * AreaTable::kAreas, 0);
  std::memcpy(records.data(), data->data(), data->size());
  for (int k = 0; k < AreaTable::kAreas; ++k) {
    unsigned char* record = records.data() + k * filesra::kRecord;
    unsigned char* dir = record + filesra::kDirectory;
    // A length above the room left in the record would read the next record.
    if (dir[0] > filesra::kMaxDirectory) dir[0] = filesra::kMaxDirectory;
    pas2c(dir);
    sys.files_ra.dirs[k] = reinterpret_cast<const char*>(dir);
    sys.files_ra.names[k] = area_name_at(record);
  }
}

// The area's name that the board keeps in front of the directory, a
// length-prefixed text of at most 30 characters; empty when the bytes there
// are no such text (files made by other programs leave them zero).
std::string area_name_at(const unsigned char* record) {
  const std::size_t n = record[filesra::kName];
  if (n > filesra::kMaxName) return {};
  std::string name(reinterpret_cast<const char*>(record + filesra::kName + 1), n);
  for (char c : name)
    if (static_cast<unsigned char>(c) < 0x20) return {};
  return std::string(trim_blanks_right(name));
}

}  // namespace

const std::string& AreaTable::directory(int area) const {
  static const std::string none;
  if (area < 1 || area > last()) return none;
  return dirs[area - 1];
}

std::string AreaTable::name(int area) const {
  if (area >= 1 && area <= last() && std::size_t(area) <= names.size() && !names[area - 1].empty())
    return names[area - 1];
  return format("Area %d", area);
}

void AreaTable::set(int area, std::string directory, std::string name) {
  if (area < 1) return;
  if (area > last()) dirs.resize(std::size_t(area));
  if (names.size() < dirs.size()) names.resize(dirs.size());
  dirs[area - 1] = std::move(directory);
  names[area - 1] = std::move(name);
}

AreaTable areas_of(const std::vector<AreaLine>& lines) {
  AreaTable table;
  for (const AreaLine& a : lines) table.set(a.number, a.directory, a.name);
  table.from_area_lines = true;
  return table;
}

std::optional<std::string> f_fdsys() {
  auto hit = locate("FD", "FD.SYS");
  return hit ? std::optional<std::string>(hit->dos_path) : std::nullopt;
}

std::optional<std::string> f_rasys() {
  auto hit = locate("RA", "FILES.RA");
  return hit ? std::optional<std::string>(hit->dos_path) : std::nullopt;
}

unsigned char* pas2c(unsigned char* s) {
  std::size_t n = s[0];
  std::memmove(s, s + 1, n);
  s[n] = 0;
  return s;
}

SystemFiles read_system_files(const Config& cfg, SystemNeeds needs) {
  SystemFiles sys;
  if (needs.identity) {
    if (!cfg.names_own_system()) read_fd_sys(sys);
    if (!cfg.NETMAILpath.empty()) sys.NETMAILpath = cfg.NETMAILpath;
    if (cfg.ADR) sys.ADR = *cfg.ADR;
    if (!cfg.USERname.empty()) sys.USERname = cfg.USERname;
  }
  if (needs.areas) {
    if (cfg.areas.empty()) read_files_ra(sys);
    else sys.files_ra = areas_of(cfg.areas);
  }
  sys.files_ra.sets = cfg.area_sets();
  return sys;
}
