// SPDX-License-Identifier: GPL-2.0-or-later
// Builds the smallest FD.SYS and FILES.RA that hold the fields the programs
// read. The sample board and the tests make theirs with it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct FdSysFields {
  std::uint16_t version = 256;
  std::string netmail;  // DOS path ending in a backslash
  std::uint16_t zone = 0, net = 0, node = 0, point = 0;
  std::string sysop;
};

std::string build_fd_sys(const FdSysFields& f);
// One 126-byte record per directory, area 1 first.
std::string build_files_ra(const std::vector<std::string>& dirs);
