/*
 * Runs the move and delete operations on real files in a temporary tree and checks three things:
 * the result, the exact console text, and what is left on disk. The fixture sets up areas that
 * differ in spelling, are linked to each other, or lack a directory. Failed and refused calls are
 * followed by a look at the files that must have survived. The last test maps two drives to
 * separate file systems, where a plain rename cannot work.
 */
#include "tarneler/file_ops.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "captured_console.h"
#include "file_ops_support.h"
#include "area_tree_fixture.h"

namespace {

namespace fs = std::filesystem;

// The iterator leaves out "." and "..", so an empty directory counts 0. Counting entries also
// reveals leftovers whose names a test could not know.
std::size_t entries_in(const std::string& dir) {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) ++n;
  return n;
}

class FileOps : public ::testing::Test {
 protected:
  // Area 4 is left unset, so it serves as the area without a directory in the tests below.
  void SetUp() override {
    tree.area(1, "D:\\AREA1", "AREA1");
    tree.area(2, "d:\\area2\\", "AREA2");  // ends in a backslash already
    tree.area(3, "D:\\Area1");             // area 1's directory written otherwise
    tree.area(5, "D:\\LINKED");            // a link to area 2's directory
    fs::create_directory_symlink(tree.host("AREA2"), tree.host("LINKED"));
    tree.area(6, "D:\\MISSING");  // not on disk
  }
  AreaTree tree;
};

TEST_F(FileOps, PathsOfFilesInAreas) {
  EXPECT_EQ(area_file_path(tree.areas, 1, "GAME.ZIP"), "D:\\Area1\\Game.Zip");
  EXPECT_EQ(area_file_path(tree.areas, 2, "game.zip"), "D:\\Area2\\Game.Zip");
  // No directory, no path: never the root of a drive.
  EXPECT_EQ(area_file_path(tree.areas, 4, "GAME.ZIP"), std::nullopt);
  // 0 and 201 lie just outside the valid range at either end.
  EXPECT_EQ(area_file_path(tree.areas, 0, "GAME.ZIP"), std::nullopt);
  EXPECT_EQ(area_file_path(tree.areas, 201, "GAME.ZIP"), std::nullopt);
}

TEST_F(FileOps, MovesTheFileWithItsDate) {
  // The line end and the 0x1A byte, the old DOS end-of-text mark, would show a copy made in text
  // mode: it could alter the one or stop at the other.
  tree.put("AREA1/game.zip", "game bytes\r\n\x1a rest");
  // The first element is the access time, the second the modification time. A date in 2001 cannot
  // be confused with that of a freshly written file.
  struct timespec old_times[2] = {{1000000000, 0}, {1000000000, 0}};
  utimensat(AT_FDCWD, tree.host("AREA1/game.zip").c_str(), old_times, 0);

  CapturedConsole console;
  EXPECT_EQ(file_copying(tree.areas, 1, 2, "GAME.ZIP"), CopyResult::Moved);
  EXPECT_EQ(console.out(), "\nMoving D:\\Area1\\Game.Zip to D:\\Area2\\Game.Zip");
  EXPECT_FALSE(tree.has("AREA1/game.zip"));
  EXPECT_EQ(tree.get("AREA2/game.zip"), "game bytes\r\n\x1a rest");  // it keeps its spelling
  struct stat st;
  ASSERT_EQ(stat(tree.host("AREA2/game.zip").c_str(), &st), 0);
  EXPECT_EQ(st.st_mtim.tv_sec, 1000000000);
}

TEST_F(FileOps, MoveReplacesAFileOfThatNameInTheTarget) {
  tree.put("AREA1/GAME.ZIP", "new");
  tree.put("AREA2/game.zip", "old");
  CapturedConsole console;
  EXPECT_EQ(file_copying(tree.areas, 1, 2, "GAME.ZIP"), CopyResult::Moved);
  EXPECT_EQ(tree.get("AREA2/game.zip"), "new");
  // The names differ in case, so on a case-sensitive host a careless move would leave GAME.ZIP and
  // game.zip side by side, and the count would be 2.
  EXPECT_EQ(entries_in(tree.host("AREA2")), 1u);
  EXPECT_EQ(entries_in(tree.host("AREA1")), 0u);
}

TEST_F(FileOps, MoveToItsOwnPathIsSkipped) {
  tree.put("AREA1/GAME.ZIP", "data");
  tree.put("AREA2/LINK.ZIP", "data");
  const struct {
    std::int16_t from, to;
    const char* name;
  } cases[] = {
      {1, 1, "GAME.ZIP"},
      {1, 3, "GAME.ZIP"},  // same directory, other case
      {2, 5, "LINK.ZIP"},  // different text, one file on the host
  };
  for (const auto& c : cases) {
    CapturedConsole console;
    EXPECT_EQ(file_copying(tree.areas, c.from, c.to, c.name), CopyResult::OwnPath) << c.from << "->" << c.to;
    EXPECT_EQ(console.out(), std::string("\nFile '") + c.name + "' cannot moved to its own path!\nSkipping!");
  }
  // The result code alone would not show a file emptied or removed by a move onto itself, so the
  // contents are read back as well.
  EXPECT_EQ(tree.get("AREA1/GAME.ZIP"), "data");
  EXPECT_EQ(tree.get("AREA2/LINK.ZIP"), "data");
}

TEST_F(FileOps, FailedMoveLeavesBothDirectories) {
  tree.put("AREA1/GAME.ZIP", "data");
  tree.put("AREA2/OTHER.ZIP", "other");
  {
    CapturedConsole console;
    EXPECT_EQ(file_copying(tree.areas, 1, 2, "NOPE.ZIP"), CopyResult::NotMoved);
    // The line is printed before the move is tried, so it appears even though there is no such
    // source.
    EXPECT_EQ(console.out(), "\nMoving D:\\Area1\\Nope.Zip to D:\\Area2\\Nope.Zip");
  }
  {
    CapturedConsole console;
    // Area 6 does have a path in the table, so this gets as far as the host's move and fails
    // there; areas 4 and 201 below stop earlier, with a message of their own.
    EXPECT_EQ(file_copying(tree.areas, 1, 6, "GAME.ZIP"), CopyResult::NotMoved);  // target directory missing
  }
  {
    CapturedConsole console;
    EXPECT_EQ(file_copying(tree.areas, 1, 4, "GAME.ZIP"), CopyResult::NotMoved);  // target without directory
    EXPECT_EQ(file_copying(tree.areas, 1, 201, "GAME.ZIP"), CopyResult::NotMoved);
    EXPECT_EQ(console.out(),
              "\nArea 4 has no directory - File 'GAME.ZIP' not moved!"
              "\nArea 201 has no directory - File 'GAME.ZIP' not moved!");
  }
  EXPECT_EQ(tree.get("AREA1/GAME.ZIP"), "data");
  EXPECT_EQ(entries_in(tree.host("AREA1")), 1u);
  EXPECT_EQ(entries_in(tree.host("AREA2")), 1u);
  EXPECT_FALSE(tree.has("GAME.ZIP"));  // nothing at the drive's root
}

TEST_F(FileOps, RefusedNamesTouchNothing) {
  tree.put("AREA2/VICTIM.ZIP", "keep");
  // This name is 12 characters long, exactly what 123456789.ABC would become if it were cut to 12.
  // If names were shortened instead of refused, this file would be hit.
  tree.put("AREA1/123456789.AB", "keep");
  tree.put("AREA1/FILES.BBS", "keep");
  CapturedConsole console;
  for (const char* name : {"..\\AREA2\\VICTIM.ZIP", "../AREA2/VICTIM.ZIP", "D:VICTIM.ZIP", "", ".", "..",
                           "123456789.ABC", "FILES.BBS", "files.bbs"}) {
    EXPECT_EQ(file_copying(tree.areas, 1, 2, name), CopyResult::NotMoved) << name;
    EXPECT_EQ(file_killing(tree.areas, 1, name), KillResult::NotKilled) << name;
  }
  // Silence shows that the names were turned down before the "Moving" or "Killing" line, and so
  // before the host was asked for anything.
  EXPECT_EQ(console.out(), "");
  EXPECT_EQ(tree.get("AREA2/VICTIM.ZIP"), "keep");
  EXPECT_EQ(tree.get("AREA1/123456789.AB"), "keep");
  EXPECT_EQ(tree.get("AREA1/FILES.BBS"), "keep");
  EXPECT_FALSE(tree.has("AREA2/FILES.BBS"));
}

TEST_F(FileOps, KillingDeletesFilesOnly) {
  tree.put("AREA1/gone.zip", "x");
  tree.put("AREA1/LOCKED.ZIP", "x");
  tree.read_only("AREA1/LOCKED.ZIP");
  make_dirs(tree.host("AREA1/ADIR"));
  CapturedConsole console;
  EXPECT_EQ(file_killing(tree.areas, 1, "GONE.ZIP"), KillResult::Killed);
  EXPECT_EQ(file_killing(tree.areas, 1, "MISSING.ZIP"), KillResult::NotKilled);
  EXPECT_EQ(file_killing(tree.areas, 1, "LOCKED.ZIP"), KillResult::NotKilled);
  EXPECT_EQ(file_killing(tree.areas, 1, "ADIR"), KillResult::NotKilled);
  EXPECT_EQ(file_killing(tree.areas, 4, "GONE.ZIP"), KillResult::NotKilled);
  // Five calls but four lines: the text comes before the attempt, so the three failures in area 1
  // are announced too, while area 4 has no path to show.
  EXPECT_EQ(console.out(),
            "\nKilling file D:\\Area1\\Gone.Zip\nKilling file D:\\Area1\\Missing.Zip"
            "\nKilling file D:\\Area1\\Locked.Zip\nKilling file D:\\Area1\\Adir");
  EXPECT_FALSE(tree.has("AREA1/gone.zip"));
  EXPECT_TRUE(tree.has("AREA1/LOCKED.ZIP"));
  EXPECT_TRUE(fs::is_directory(tree.host("AREA1/ADIR")));
}

// Another file system for the target: the file is copied, flushed and renamed
// into place, and the source goes only after that.
TEST(FileOpsAcrossFileSystems, CopiesThenDeletesTheSource) {
  struct stat tmp_st, shm_st;
  TempDir here;
  // The device numbers tell whether the two directories are on different file systems. If they are
  // equal, a rename would do and the copying would go untested.
  if (stat("/dev/shm", &shm_st) != 0 || stat(here.path().c_str(), &tmp_st) != 0 ||
      shm_st.st_dev == tmp_st.st_dev || access("/dev/shm", W_OK) != 0)
    GTEST_SKIP() << "no second file system to move across";
  // The process id keeps test runs going on at the same time out of each other's directory.
  std::string shm_dir = "/dev/shm/tarnel-move-" + std::to_string(getpid());
  make_dirs(shm_dir);
  ScopedEnv e("TARNEL_DRIVE_E", shm_dir);
  ScopedEnv d("TARNEL_DRIVE_D", here.path());
  make_dirs(here / "AREA1");
  write_file(here / "AREA1/GAME.ZIP", std::string(200000, 'g'));
  struct timespec old_times[2] = {{1000000000, 0}, {1000000000, 0}};
  utimensat(AT_FDCWD, (here / "AREA1/GAME.ZIP").c_str(), old_times, 0);
  AreaTable areas;
  areas.dirs[0] = "D:\\AREA1";
  // The table counts from 0 and areas from 1, so dirs[1] is area 2. Its directory is the drive's
  // root, which already ends in a backslash; the expected text E:\Game.Zip shows that no second
  // one is added.
  areas.dirs[1] = "E:\\";

  CapturedConsole console;
  EXPECT_EQ(file_copying(areas, 1, 2, "GAME.ZIP"), CopyResult::Moved);
  EXPECT_EQ(console.out(), "\nMoving D:\\Area1\\Game.Zip to E:\\Game.Zip");
  EXPECT_FALSE(file_exists(here / "AREA1/GAME.ZIP"));
  EXPECT_EQ(read_file(shm_dir + "/GAME.ZIP"), std::string(200000, 'g'));
  struct stat st;
  ASSERT_EQ(stat((shm_dir + "/GAME.ZIP").c_str(), &st), 0);
  EXPECT_EQ(st.st_mtim.tv_sec, 1000000000);
  // One entry means that the temporary file of the copy is gone, renamed into place and not left
  // beside the result.
  EXPECT_EQ(entries_in(shm_dir), 1u);
  // This directory lies outside the TempDir, so the test removes it itself.
  fs::remove_all(shm_dir);
}

}  // namespace
