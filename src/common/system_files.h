// SPDX-License-Identifier: GPL-2.0-or-later
// The mailer's FD.SYS and the board's FILES.RA: read, never written.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/address.h"
#include "common/config.h"

// The board's file areas: the 200 of FILES.RA, or those of the Area lines
// (numbers up to 32767). dirs[n - 1] and names[n - 1] belong to area n; an
// empty directory is no area.
struct AreaTable {
  static constexpr int kAreas = 200;  // the records of FILES.RA
  std::vector<std::string> dirs = std::vector<std::string>(kAreas);
  std::vector<std::string> names = std::vector<std::string>(kAreas);
  AreaCharsets sets;  // the character set of each area's files.bbs
  // The highest area number the table holds.
  int last() const { return int(dirs.size()); }
  // The directory of area 1..last(); empty for any other number.
  const std::string& directory(int area) const;
  // The name of an area for the report's box: its own, else "Area <n>".
  std::string name(int area) const;
  // Enters an area, growing the table up to its number.
  void set(int area, std::string directory, std::string name = "");
  // True when area `area` holds the names of a Linux file system (long ones,
  // with blanks): an area of an Area line, or one whose directory is a host
  // path. A FILES.RA area with a DOS path holds DOS names.
  bool long_names(int area) const { return from_area_lines || directory(area).starts_with('/'); }
  bool from_area_lines = false;  // the areas are those of the configuration's Area lines
};

// The areas of the Area lines.
AreaTable areas_of(const std::vector<AreaLine>& lines);

struct SystemFiles {
  std::string NETMAILpath;  // ends with a backslash as FD.SYS stores it, or '/' for a host path
  Address ADR;
  std::string USERname;
  AreaTable files_ra;       // the board's areas
};

// Where FD.SYS / FILES.RA are: through $FD / $RA, else the current
// directory. The DOS path upper-cased, or nothing when neither holds it.
std::optional<std::string> f_fdsys();
std::optional<std::string> f_rasys();

// Turns a length-prefixed string into a zero-terminated one in place.
unsigned char* pas2c(unsigned char* s);

// Layout of the parts of FD.SYS and FILES.RA that are read.
namespace fdsys {
constexpr std::size_t kReadSize = 14699;
constexpr std::size_t kVersion = 5;
constexpr std::uint16_t kVersionWanted = 256;
constexpr std::size_t kNetmail = 9477;
constexpr std::size_t kZone = 9976;
constexpr std::size_t kUser = 10069;
}  // namespace fdsys
namespace filesra {
constexpr std::size_t kRecord = 126;
constexpr std::size_t kName = 0;
constexpr std::size_t kMaxName = 30;
constexpr std::size_t kDirectory = 32;
constexpr std::size_t kMaxDirectory = 93;
}  // namespace filesra

// What a run needs of the system: its own identity (netmail directory,
// address, sysop) and the board's areas.
struct SystemNeeds {
  bool identity = true;
  bool areas = true;
};

// The system as the configuration names it, the rest from FD.SYS and
// FILES.RA: FD.SYS is read for the identity unless Netmail, Address and Sysop
// are all given (each given one overrides FD.SYS's), FILES.RA for the areas
// unless Area lines are given. Ends the run with the messages of a missing or
// unusable file. Once called check_environment.
SystemFiles read_system_files(const Config& cfg, SystemNeeds needs);
