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

// An exact spelling wins; one other spelling is meant; several and none exact is no file.
TEST(NameCache, TellsAmbiguousNames) {
  TempDir root;
  ScopedEnv drive("TARNEL_DRIVE_D", root.path());
  for (const char* f : {"AREA/FOO.ZIP", "AREA/Foo.Zip", "AREA/bar.zip"}) write_file(root / f, "x");
  using Kind = host::NameCache::Answer::Kind;
  const struct {
    const char* path;
    Kind kind;
    const char* host;  // below the root
    bool several;
  } cases[] = {
      {"D:\\AREA\\FOO.ZIP", Kind::Exact, "AREA/FOO.ZIP", true},
      {"D:\\AREA\\Foo.Zip", Kind::Exact, "AREA/Foo.Zip", true},
      {"D:\\AREA\\foo.zip", Kind::Ambiguous, nullptr, true},
      {"D:\\AREA\\BAR.ZIP", Kind::OtherCase, "AREA/bar.zip", false},
      {"D:\\AREA\\bar.zip", Kind::Exact, "AREA/bar.zip", false},
      {"D:\\AREA\\NONE.ZIP", Kind::Missing, "AREA/NONE.ZIP", false},
  };
  host::NameCache cache;
  for (const auto& c : cases) {
    auto answer = cache.find(c.path);
    EXPECT_EQ(answer.kind, c.kind) << c.path;
    EXPECT_EQ(answer.several, c.several) << c.path;
    if (c.host) {
      EXPECT_EQ(answer.host_path, root / c.host) << c.path;
    }
  }
  // Removing one of the two leaves the other meant in any case.
  cache.removed(root / "AREA/FOO.ZIP");
  EXPECT_EQ(cache.find("D:\\AREA\\foo.zip").kind, Kind::OtherCase);
}

}  // namespace
