// SPDX-License-Identifier: GPL-2.0-or-later
#include "tarneler/driver.h"

#include <gtest/gtest.h>

#include <vector>

#include "captured_console.h"
#include "common/fatal.h"
#include "sysfile_builder.h"
#include "area_tree_fixture.h"
#include "test_support.h"

namespace {

// A board directory with the system files.
class Board {
 public:
  // One area directory is given without its closing backslash and one with it. Passing false
  // leaves that system file out of the directory.
  explicit Board(bool fd = true, bool ra = true) {
    if (fd) write_file(dir / "FD.SYS", build_fd_sys({256, "C:\\NETMAIL\\", 2, 241, 123, 0, "Sysop"}));
    if (ra) write_file(dir / "FILES.RA", build_files_ra({"D:\\AREA1", "D:\\AREA2\\"}));
  }
  TempDir dir;
};

class TarnelerStart : public ::testing::Test {
 protected:
  // Members are built in the order they are declared: board must stay ahead of cwd_, which takes
  // its path, and is destroyed after it.
  TarnelerStart() : cwd_(board.dir.path()), fd_("FD", ""), ra_("RA", "") {}
  bool start(std::vector<std::string> args) {
    std::vector<char*> argv{const_cast<char*>("tarneler")};
    // The loop takes references because argv points into the strings of args, which live until
    // start returns; copies would leave dangling pointers.
    for (auto& a : args) argv.push_back(a.data());
    CapturedConsole console;
    return start_tarneler(run, int(argv.size()), argv.data());
  }
  Board board;
  TarnelerRun run;

 private:
  ScopedCwd cwd_;
  ScopedEnv fd_, ra_;
};

TEST_F(TarnelerStart, CommandLineListsComeBeforeTheConfiguredOnes) {
  write_file(board.dir / "My.Cfg", dos("Password Secret\nFromList c:\\lists\\cfg.lst\nExt ZIP\nXlistFile C:\\X\n"));
  ASSERT_TRUE(start({"-Fc:\\a.lst", "-K", "/fb.lst", "-NOEXT", "my.cfg"}));
  // Command line lists are stored before readCfg appends the FromList line. They also come out
  // capitalised, c:\a.lst as C:\A.Lst, while the configured one keeps its spelling.
  EXPECT_EQ(run.cfg.INLIST, (std::vector<std::string>{"C:\\A.Lst", "B.Lst", "c:\\lists\\cfg.lst"}));
  EXPECT_EQ(run.cfg.password, "Secret");
  EXPECT_EQ(run.cfg.PACK, std::vector<std::string>{"ZIP"});
  EXPECT_TRUE(run.opts.fromlist && run.opts.killmessage && run.opts.noext);
  EXPECT_EQ(run.sys.ADR.net, 241);
  EXPECT_EQ(run.sys.files_ra.directory(2), "D:\\AREA2\\");
  EXPECT_EQ(run.sys.files_ra.directory(3), "");
}

TEST_F(TarnelerStart, HelpReadsNothing) {
  EXPECT_FALSE(start({"-?"}));
  // Area 1 stays empty although FILES.RA names it, since help returns before the system files are
  // read.
  EXPECT_EQ(run.sys.files_ra.directory(1), "");
}

}  // namespace
