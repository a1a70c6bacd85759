// The mailer's FD.SYS and the board's FILES.RA: read, never written.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "common/config.h"

// The own FidoNet address; point 0 = not a point system.
struct Address {
  std::uint16_t zone = 0, net = 0, node = 0, point = 0;
};

// Directories of the board's 200 file areas, from FILES.RA.
struct AreaTable {
  static constexpr int kAreas = 200;
  std::array<std::string, kAreas> dirs;
  // The directory of area 1..200; empty for any other number.
  const std::string& directory(int area) const;
};

struct SystemFiles {
  std::string NETMAILpath;  // ends with a backslash as FD.SYS stores it
  Address ADR;
  std::string USERname;     // tarnel only
  AreaTable files_ra;       // tarneler only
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
constexpr std::size_t kDirectory = 32;
constexpr std::size_t kMaxDirectory = 93;
}  // namespace filesra

// Reads FD.SYS (and for the reply processor FILES.RA). Ends the run with the
// messages of a missing or unusable file. Once called check_environment.
SystemFiles read_system_files(Program program);
