#include "tarnel/area_report.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "captured_console.h"
#include "common/fatal.h"
#include "test_support.h"

namespace {

// The files.bbs an area's report is made from, among several spellings on
// disk: the one spelled exactly so, else the first in byte order; one spelled
// exactly so that is no file is not passed over for another spelling.
TEST(AreaReport, ReadsTheFilesBbsDosMeans) {
  const struct {
    std::vector<std::string> lists;  // the spellings on disk, each naming a file of its own
    std::string read;                // the one whose line is reported; "" for none
    std::string directory;           // a spelling that is a directory, not a file
  } cases[] = {
      {{"FILES.BBS"}, "FILES.BBS", ""},
      {{"files.bbs"}, "files.bbs", ""},
      {{"files.bbs", "FILES.BBS", "Files.Bbs"}, "FILES.BBS", ""},
      {{"files.bbs", "Files.Bbs"}, "Files.Bbs", ""},
      {{"files.bbs"}, "", "FILES.BBS"},
      {{"FILES.BBS"}, "FILES.BBS", "files.bbs"},
      {{}, "", ""},
  };
  for (const auto& c : cases) {
    TempDir t;
    Config cfg;
    cfg.OUTfile = t / "Undesc.Txt";
    cfg.ADOPT = {"No desc"};
    AreaTable areas;
    areas.set(1, t / "AREA");
    write_file(t / "AREA/ON.ZIP", "x");  // on disk, in no list
    for (const std::string& list : c.lists) write_file(t / ("AREA/" + list), "L" + list + " No desc\r\n");
    if (!c.directory.empty()) {
      ASSERT_EQ(mkdir((t / ("AREA/" + c.directory)).c_str(), 0755), 0);
    }
    CapturedConsole console;
    std::string failure;
    try {
      search_areas(cfg, areas);
    } catch (const Fatal& f) {
      failure = f.text;
    }
    const std::string label = c.read + "|" + c.directory;
    if (!c.directory.empty() && c.read.empty()) {
      EXPECT_NE(failure.find("Cannot open '" + t.path() + "/AREA/FILES.BBS'"), std::string::npos)
          << label << ": " << failure;
      continue;
    }
    ASSERT_EQ(failure, "") << label;
    const std::string report = read_file(t / "Undesc.Txt");
    for (const std::string& list : c.lists)
      EXPECT_EQ(report.find("L" + list + " ") != std::string::npos, list == c.read) << label << ": " << report;
    EXPECT_NE(report.find("ON.ZIP"), std::string::npos) << label << ": " << report;
  }
}

}  // namespace
