// SPDX-License-Identifier: GPL-2.0-or-later
#include "tarnel/driver.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "captured_console.h"
#include "host/dir_reads.h"
#include "test_support.h"

namespace {

// A run over a board of many areas side by side, their directories named in
// another case than on disk, reads each directory once: the areas' parent is
// not read again for each area, nor an area's directory for its files.bbs.
TEST(TarnelAreas, ReadsEachDirectoryOnceOverManyAreas) {
  TempDir t;
  std::string cfg = "Netmail " + t / "netmail\n" + "Address 2:2454/100\nSysop Sam Sysop\n" +
                    "OutFile " + t / "reports/undesc.txt\n" + "AdoptComment No description\n";
  make_dirs(t / "netmail");
  make_dirs(t / "reports");
  constexpr int kAreas = 60;
  for (int n = 1; n <= kAreas; ++n) {
    char area[16];
    std::snprintf(area, sizeof area, "Area%02d", n);
    const std::string dir = t / ("Files/" + std::string(area));
    // Lines in a lower-case files.bbs, a file without a line, one with a placeholder.
    write_file(dir + "/files.bbs", "DONE.ZIP     Described\r\nWAIT.ZIP     No description\r\n");
    write_file(dir + "/done.zip", "x");
    write_file(dir + "/Wait.Zip", "xx");
    write_file(dir + "/NEW" + std::to_string(n) + ".ZIP", "xxx");
    cfg += "Area " + std::to_string(n) + " " + t / ("files/AREA" + std::string(area + 4)) + "\n";
  }
  write_file(t / "tarnel.cfg", cfg);

  std::string config = "--config=" + t / "tarnel.cfg";
  std::vector<char*> argv{const_cast<char*>("tarnel"), const_cast<char*>("-L"), config.data()};
  host::CountDirectoryReads counted;
  int code = -1;
  {
    CapturedConsole console;
    code = run_tarnel(int(argv.size()), argv.data(), 0);
  }
  EXPECT_EQ(code, 1);
  EXPECT_EQ(counted.reads().at(t / "Files"), 1);
  for (const auto& [dir, reads] : counted.reads()) EXPECT_LE(reads, 1) << dir;

  const std::string report = read_file(t / "reports/undesc.txt");
  for (int n = 1; n <= kAreas; ++n) {
    const std::string added = "NEW" + std::to_string(n) + ".ZIP";
    EXPECT_NE(report.find(added + std::string(12 - added.size(), ' ') + "        3 "), std::string::npos) << n;
  }
  EXPECT_EQ(report.find("DONE.ZIP"), std::string::npos);
  std::size_t waiting = 0;
  for (std::size_t at = report.find("WAIT.ZIP            2 "); at != std::string::npos;
       at = report.find("WAIT.ZIP            2 ", at + 1))
    ++waiting;
  EXPECT_EQ(waiting, std::size_t(kAreas));
}

}  // namespace
