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
  explicit Board(bool fd = true, bool ra = true) {
    if (fd) write_file(dir / "FD.SYS", build_fd_sys({256, "C:\\NETMAIL\\", 2, 241, 123, 0, "Sysop"}));
    if (ra) write_file(dir / "FILES.RA", build_files_ra({"D:\\AREA1", "D:\\AREA2\\"}));
  }
  TempDir dir;
};

class TarnelerStart : public ::testing::Test {
 protected:
  TarnelerStart() : cwd_(board.dir.path()), fd_("FD", ""), ra_("RA", "") {}
  bool start(std::vector<std::string> args) {
    std::vector<char*> argv{const_cast<char*>("tarneler")};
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
  EXPECT_EQ(run.cfg.INLIST, (std::vector<std::string>{"C:\\A.Lst", "B.Lst", "C:\\Lists\\Cfg.Lst"}));
  EXPECT_EQ(run.cfg.password, "Secret");
  EXPECT_EQ(run.cfg.PACK, std::vector<std::string>{"ZIP"});
  EXPECT_TRUE(run.opts.fromlist && run.opts.killmessage && run.opts.noext);
  EXPECT_EQ(run.sys.ADR.net, 241);
  EXPECT_EQ(run.sys.files_ra.directory(2), "D:\\AREA2\\");
  EXPECT_EQ(run.sys.files_ra.directory(3), "");
}

TEST_F(TarnelerStart, HelpReadsNothing) {
  EXPECT_FALSE(start({"-?"}));
  EXPECT_EQ(run.sys.files_ra.directory(1), "");
}

// A run that ends in failure after files were moved still adds their lines.
TEST(SaveMovedLines, WritesEveryTargetAreaThatCanBeWritten) {
  AreaTree tree;
  TarnelerRun run;
  tree.area(1, "D:\\AREA1", "AREA1/FILES.BBS");  // a directory where the file should be
  tree.area(2, "D:\\AREA2", "AREA2");
  run.sys.files_ra = tree.areas;
  file_entry e;
  e.name = "A.ZIP";
  e.area = 1;
  dls_store_move(e, run.moved);
  e.name = "B.ZIP";
  e.area = 2;
  e.description = "kept";
  dls_store_move(e, run.moved);

  CapturedConsole console;
  save_moved_lines(run);
  EXPECT_EQ(console.out(),
            "\nAdding the lines of the moved files to their target areas before ending"
            "\nReading D:\\Area1\\Files.Bbs\ncannot open D:\\Area1\\Files.Bbs"
            "\nThese lines could not be added to D:\\Area1\\Files.Bbs:\nA.ZIP        "
            "\nReading D:\\Area2\\Files.Bbs\nCannot open D:\\Area2\\Files.Bbs\nMaking a new one"
            "\nSaving D:\\Area2\\Files.Bbs back to disk\n");
  EXPECT_EQ(tree.get("AREA2/Files.Bbs"), dos("B.ZIP        kept\n"));
  EXPECT_TRUE(run.moved.empty());
}

}  // namespace
