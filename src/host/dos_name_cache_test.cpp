#include "host/dos_name_cache.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "host/dos_path.h"
#include "test_support.h"

namespace {

// The cache must name the same host files as resolve(), whatever the case.
TEST(NameCache, AnswersAsResolveDoes) {
  TempDir root;
  ScopedEnv drive("TARNEL_DRIVE_D", root.path());
  for (const char* f : {"AREA/GAME.ZIP", "AREA/game.zip", "AREA/Mixed.Txt", "AREA/lower.arc", "AREA/SUB/X"})
    write_file(root / f, "x");
  host::NameCache cache;
  for (const char* p : {"D:\\AREA\\Game.Zip", "D:\\area\\GAME.ZIP", "D:\\Area\\game.zip", "D:\\AREA\\MIXED.TXT",
                        "d:\\area\\Lower.Arc", "D:\\AREA\\Missing.Zip", "D:\\NODIR\\Game.Zip", "D:\\AREA\\",
                        "D:\\AREA\\SUB", "D:\\AREA\\..", "D:/Area/Mixed.txt"})
    EXPECT_EQ(cache.resolve(p), host::resolve(p)) << p;
}

TEST(NameCache, FollowsWhatTheCallerDid) {
  TempDir root;
  ScopedEnv drive("TARNEL_DRIVE_D", root.path());
  write_file(root / "AREA/old.zip", "x");
  host::NameCache cache;
  std::string old_file = cache.resolve("D:\\Area\\Old.Zip");
  EXPECT_EQ(old_file, root / "AREA/old.zip");
  // Removed on disk and told: the name is given as it was asked for.
  unlink(old_file.c_str());
  cache.removed(old_file);
  EXPECT_EQ(cache.resolve("D:\\Area\\Old.Zip"), host::resolve("D:\\Area\\Old.Zip"));
  // Added: found in any case, as resolve() finds it.
  write_file(root / "AREA/NEW.ZIP", "x");
  cache.added(root / "AREA/NEW.ZIP");
  EXPECT_EQ(cache.resolve("D:\\Area\\new.zip"), root / "AREA/NEW.ZIP");
  EXPECT_EQ(cache.resolve("D:\\Area\\new.zip"), host::resolve("D:\\Area\\new.zip"));
}

}  // namespace
