// The mailer's FD.SYS of the test boards: Sam Sysop in zone 2, with the
// netmail directory and the own net, node and point a test needs.
#pragma once

#include <cstdint>
#include <string>

#include "sysfile_builder.h"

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
