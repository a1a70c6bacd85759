// SPDX-License-Identifier: GPL-2.0-or-later
#include "sysfile_builder.h"

#include <algorithm>
#include <cstring>

#include "common/system_files.h"

namespace {
// Stores the low byte first, so 256 becomes the bytes 00 01; at + 1 must lie inside d.
void put_word(std::string& d, std::size_t at, std::uint16_t v) {
  d[at] = char(v & 0xFF);
  d[at + 1] = char(v >> 8);
}
}  // namespace

std::string build_fd_sys(const FdSysFields& f) {
  // Grows with the sysop name, which is copied below without a cut, and leaves a zero byte after
  // it.
  std::size_t size = std::max(fdsys::kUser + f.sysop.size() + 1, std::size_t(10070));
  std::string d(size, '\0');
  put_word(d, fdsys::kVersion, f.version);
  // A long path is cut so that at least one zero byte remains before the zone field.
  std::memcpy(d.data() + fdsys::kNetmail, f.netmail.data(),
              std::min(f.netmail.size(), fdsys::kZone - fdsys::kNetmail - 1));
  put_word(d, fdsys::kZone, f.zone);
  put_word(d, fdsys::kZone + 2, f.net);
  put_word(d, fdsys::kZone + 4, f.node);
  put_word(d, fdsys::kZone + 6, f.point);
  std::memcpy(d.data() + fdsys::kUser, f.sysop.data(), f.sysop.size());
  return d;
}

std::string build_files_ra(const std::vector<std::string>& dirs) {
  std::string d(dirs.size() * filesra::kRecord, '\0');
  for (std::size_t k = 0; k < dirs.size(); ++k) {
    std::size_t n = std::min(dirs[k].size(), filesra::kMaxDirectory);
    // The length goes in front of the text, after the cut, so it matches the bytes copied.
    d[k * filesra::kRecord + filesra::kDirectory] = char(n);
    std::memcpy(d.data() + k * filesra::kRecord + filesra::kDirectory + 1, dirs[k].data(), n);
  }
  return d;
}
