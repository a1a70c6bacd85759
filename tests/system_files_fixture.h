// SPDX-License-Identifier: GPL-2.0-or-later
// The mailer's FD.SYS of the test boards: Sam Sysop in zone 2, with the
// netmail directory and the own net, node and point a test needs.
#pragma once

#include <cstdint>
#include <string>

#include "sysfile_builder.h"
#include "test_support.h"

inline std::string test_fd_sys(const std::string& netmail, std::uint16_t net, std::uint16_t node,
                               std::uint16_t point = 0) {
  FdSysFields f;
  f.netmail = netmail;
  f.zone = 2;
  f.net = net;
  f.node = node;
  f.point = point;
  f.sysop = "Sam Sysop";
  return build_fd_sys(f);
}

// FD.SYS and FILES.RA of a copy of the sample board at `root`, as its demo makes them.
inline void write_sample_board_system_files(const std::string& root) {
  write_file(root + "/FD/FD.SYS", test_fd_sys("C:\\FD\\NETMAIL\\", 2454, 100));
  write_file(root + "/BBS/FILES.RA", build_files_ra({"C:\\BBS\\FILES\\UTILS", "C:\\BBS\\FILES\\GAMES",
                                                     "C:\\BBS\\FILES\\TEXTS\\", "C:\\BBS\\FILES\\ARCHIVE"}));
}
