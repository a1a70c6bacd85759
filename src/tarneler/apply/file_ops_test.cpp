// SPDX-License-Identifier: GPL-2.0-or-later
#include "tarneler/apply/file_ops.h"

#include <gtest/gtest.h>

#include "area_tree_fixture.h"

namespace {

// The moves and kills are the unit of work's: tarneler/work_plan_test.cpp.
TEST(FileOps, PathsOfFilesInAreas) {
  AreaTree tree;
  tree.area(1, "D:\\AREA1", "AREA1");
  tree.area(2, "d:\\area2\\", "AREA2");  // ends in a backslash already
  EXPECT_EQ(area_file_path(tree.areas, 1, "GAME.ZIP"), "D:\\Area1\\Game.Zip");
  EXPECT_EQ(area_file_path(tree.areas, 2, "game.zip"), "D:\\Area2\\Game.Zip");
  // No directory, no path: never the root of a drive.
  EXPECT_EQ(area_file_path(tree.areas, 4, "GAME.ZIP"), std::nullopt);
  EXPECT_EQ(area_file_path(tree.areas, 0, "GAME.ZIP"), std::nullopt);
  EXPECT_EQ(area_file_path(tree.areas, 201, "GAME.ZIP"), std::nullopt);
}

}  // namespace
