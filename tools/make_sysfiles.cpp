// SPDX-License-Identifier: GPL-2.0-or-later
// make_sysfiles: writes the FD.SYS and FILES.RA of a sample or test board.
//
//   make_sysfiles fdsys <file> <netmail dir> <zone:net/node.point> <sysop name>
//   make_sysfiles filesra <file> <directory of area 1> [<directory of area 2> ...]
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "sysfile_builder.h"

// The first argument picks one of two modes. For either one, main turns the remaining arguments
// into fields, has the builder return the whole file as a string in memory, and hands that to
// write_file. Binary mode keeps the bytes untranslated, and the flush brings a late write error
// out in time to affect the exit code, which is 0 on success and 2 otherwise.
static bool write_file(const std::string& path, const std::string& data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(data.data(), std::streamsize(data.size()));
  if (out.flush()) return true;
  std::cerr << "make_sysfiles: cannot write " << path << "\n";
  return false;
}

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() >= 5 && args[0] == "fdsys") {
    FdSysFields f;
    f.netmail = args[2];
    unsigned zone = 0, net = 0, node = 0, point = 0;
    // Three conversions are enough, so 2:280/464 is accepted and leaves point at 0.
    if (std::sscanf(args[3].c_str(), "%u:%u/%u.%u", &zone, &net, &node, &point) < 3) {
      std::cerr << "make_sysfiles: address must be zone:net/node[.point]\n";
      return 2;
    }
    f.zone = std::uint16_t(zone);
    f.net = std::uint16_t(net);
    f.node = std::uint16_t(node);
    f.point = std::uint16_t(point);
    f.sysop = args[4];
    return write_file(args[1], build_fd_sys(f)) ? 0 : 2;
  }
  if (args.size() >= 2 && args[0] == "filesra") {
    // Order matters, as the first directory becomes record 0; with none given, the file written is
    // empty.
    std::vector<std::string> dirs(args.begin() + 2, args.end());
    return write_file(args[1], build_files_ra(dirs)) ? 0 : 2;
  }
  std::cerr << "usage: make_sysfiles fdsys <file> <netmail dir> <zone:net/node.point> <sysop>\n"
               "       make_sysfiles filesra <file> <area 1 dir> [<area 2 dir> ...]\n";
  return 2;
}
