// SPDX-License-Identifier: GPL-2.0-or-later
#include "tarnel/area_report.h"
#include "common/list_format.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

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
      {{}, "", "FILES.BBS"},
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

// A directory that holds files.bbs in two spellings (a directory so named
// counted): which one the board reads cannot be told. The area is named and
// passed over; the areas beside it are reported.
TEST(AreaReport, TwoFilesBbsInOneDirectoryPassTheAreaOver) {
  const struct {
    std::vector<std::string> lists;
    std::string directory;
    const char* named;
  } cases[] = {
      {{"files.bbs", "FILES.BBS", "Files.Bbs"}, "", "(FILES.BBS, Files.Bbs)"},
      {{"files.bbs", "Files.Bbs"}, "", "(Files.Bbs, files.bbs)"},
      {{"files.bbs"}, "FILES.BBS", "(FILES.BBS, files.bbs)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.named);
    TempDir t;
    Config cfg;
    cfg.OUTfile = t / "Undesc.Txt";
    cfg.ADOPT = {"No desc"};
    AreaTable areas;
    areas.set(1, t / "AREA");
    areas.set(2, t / "OTHER");
    write_file(t / "AREA/ON.ZIP", "x");
    write_file(t / "OTHER/TWO.ZIP", "x");
    for (const std::string& list : c.lists) write_file(t / ("AREA/" + list), "L" + list + " No desc\r\n");
    if (!c.directory.empty()) {
      ASSERT_EQ(mkdir((t / ("AREA/" + c.directory)).c_str(), 0755), 0);
    }
    CapturedConsole console;
    search_areas(cfg, areas);
    EXPECT_NE(console.out().find("\nArea 1: " + t / "AREA" + " holds two files.bbs " + c.named + " - passed over"),
              std::string::npos)
        << console.out();
    const std::string report = read_file(t / "Undesc.Txt");
    EXPECT_EQ(report.find("ON.ZIP"), std::string::npos) << report;
    EXPECT_EQ(report.find("L"), std::string::npos) << report;
    EXPECT_NE(report.find("TWO.ZIP"), std::string::npos) << report;
  }
}

// What of an area's directory is a file of the area: plain files, and links
// to them, by the size of what they lead to; no hidden name, directory, pipe
// or link to one, nor a link that leads nowhere. A line's name that is no
// such file is reported missing.
TEST(AreaReport, TheFilesOfAnAreaByTheirKind) {
  TempDir t;
  Config cfg;
  cfg.OUTfile = t / "Undesc.Txt";
  cfg.ADOPT = {"No desc"};
  AreaTable areas;
  areas.set(1, t / "AREA");
  write_file(t / "AREA/files.bbs", "SUB          No desc\r\nPIPE         No desc\r\n");
  write_file(t / "AREA/PLAIN.ZIP", "12345");
  write_file(t / "AREA/.HIDDEN.ZIP", "x");
  write_file(t / "AREA/SUB/INSIDE.ZIP", "x");
  write_file(t / "elsewhere/TARGET.ZIP", "1234567");
  ASSERT_EQ(symlink((t / "elsewhere/TARGET.ZIP").c_str(), (t / "AREA/LINKED.ZIP").c_str()), 0);
  ASSERT_EQ(symlink((t / "elsewhere").c_str(), (t / "AREA/LINKDIR").c_str()), 0);
  ASSERT_EQ(symlink((t / "nowhere.zip").c_str(), (t / "AREA/DANGLING.ZIP").c_str()), 0);
  ASSERT_EQ(mkfifo((t / "AREA/PIPE").c_str(), 0600), 0);
  CapturedConsole console;
  search_areas(cfg, areas);
  const std::string report = read_file(t / "Undesc.Txt");
  const struct {
    std::string line;  // the start of a line of the report; "" where the name must not appear
    std::string name;
  } cases[] = {
      {"PLAIN.ZIP           5 ", "PLAIN.ZIP"},
      {"LINKED.ZIP          7 ", "LINKED.ZIP"},
      {"SUB           missing ", "SUB "},
      {"PIPE          missing ", "PIPE "},
      {"", ".HIDDEN"},
      {"", "INSIDE"},
      {"", "LINKDIR"},
      {"", "DANGLING"},
      {"", "files.bbs"},
  };
  for (const auto& c : cases) {
    if (c.line.empty()) {
      EXPECT_EQ(report.find(c.name), std::string::npos) << c.name << ": " << report;
    } else {
      EXPECT_NE(report.find("\n" + c.line), std::string::npos) << c.name << ": " << report;
      EXPECT_EQ(report.find(c.name), report.rfind(c.name)) << c.name << " once: " << report;
    }
  }
}

}  // namespace

namespace {

// Names as a Linux area holds them: a long one written whole with its
// columns behind it, one with a blank or a quote in quotes, a quoted line
// of files.bbs read as its name; two names that differ only in case are
// both reported, each with the line of its own spelling.
TEST(AreaReport, ReportsNamesAsTheAreaHoldsThem) {
  TempDir t;
  Config cfg;
  cfg.OUTfile = t / "undesc.txt";
  cfg.ADOPT = {"No desc"};
  AreaTable areas = areas_of({AreaLine{1, t / "area", "Area", 1}});
  write_file(t / "area/files.bbs", "\"my file.zip\" No desc\n"
                                   "\"_config.yml\" Jekyll primary configuration file.\n"
                                   "Readme.txt   No desc\n");
  for (const char* name : {"my file.zip", "_config.yml", "Readme.txt", "README.TXT", "a\"b.zip",
                           "TEMPERATURE_SYSTEM.INO"})
    write_file(t / "area/" + name, "x");
  CapturedConsole console;
  search_areas(cfg, areas);
  const std::string report = read_file(t / "undesc.txt");
  for (const std::string line : {"\n\"my file.zip\"        1 ", "\nReadme.txt          1 ",
                                  "\nREADME.TXT          1 ", "\n\"a\"\"b.zip\"          1 ",
                                  "\nTEMPERATURE_SYSTEM.INO        1 "})
    EXPECT_NE(report.find(line), std::string::npos) << line << "\n" << report;
  EXPECT_EQ(report.find("_config.yml"), std::string::npos) << report;  // described, behind its quotes
}

// On a UTF-8 board the area's name from the configuration stands whole in
// its box, also where its letters' lead bytes are box bytes of code page 437.
TEST(AreaReport, AUtf8AreaNameStandsWholeInItsBox) {
  TempDir t;
  Config cfg;
  cfg.OUTfile = t / "undesc.txt";
  cfg.ADOPT = {"No desc"};
  cfg.charset = Charset::Utf8;
  const std::string name = "\u0420\u0443\u0441\u0441\u043A\u0430\u044F \u043E\u0431\u043B\u0430\u0441\u0442\u044C";
  AreaTable areas = areas_of({AreaLine{2, t / "area", name, 1}});
  write_file(t / "area/files.bbs", "doc.txt No desc\n");
  write_file(t / "area/doc.txt", "x");
  CapturedConsole console;
  search_areas(cfg, areas);
  const std::string report = read_file(t / "undesc.txt");
  std::string box;  // the report's lines end as DOS text does
  for (char c : list::area_box_utf8(2, name)) box += c == '\n' ? std::string("\r\n") : std::string(1, c);
  EXPECT_NE(report.find(box), std::string::npos) << report;
}

}  // namespace
