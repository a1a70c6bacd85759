// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/link_way.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "test_support.h"

namespace {

// Every kind of name a board file may have, and where each leads.
TEST(LinkWay, TellsWhereANameLeadsAndWhetherThatIsBesideIt) {
  TempDir t;
  make_dirs(t / "area/sub");
  make_dirs(t / "other");
  write_file(t / "area/real.bbs", "x");
  write_file(t / "area/sub/deep.bbs", "x");
  write_file(t / "other/files.bbs", "x");
  write_file(t / "area/plain.bbs", "x");
  make_dirs(t / "via");
  ASSERT_EQ(symlink((t / "area").c_str(), (t / "via/area").c_str()), 0);
  struct Case {
    const char* name;     // in area/
    const char* text;     // the link's text; nullptr: no link
    bool link, loop, beside, exists;
    std::string file;     // where it leads ("" for a loop or no link)
  } cases[] = {
      {"plain.bbs", nullptr, false, false, false, true, ""},
      {"missing.bbs", nullptr, false, false, false, false, ""},
      {"same.bbs", "real.bbs", true, false, true, true, t / "area/real.bbs"},
      {"dotted.bbs", "./real.bbs", true, false, true, true, t / "area/real.bbs"},
      {"round.bbs", "../area/real.bbs", true, false, true, true, t / "area/real.bbs"},
      {"through.bbs", "../via/area/real.bbs", true, false, true, true, t / "area/real.bbs"},
      {"chain.bbs", "same.bbs", true, false, true, true, t / "area/real.bbs"},
      {"below.bbs", "sub/deep.bbs", true, false, false, true, t / "area/sub/deep.bbs"},
      {"out.bbs", "../other/files.bbs", true, false, false, true, t / "other/files.bbs"},
      {"abs.bbs", "/etc/passwd", true, false, false, true, "/etc/passwd"},
      {"chain_out.bbs", "out.bbs", true, false, false, true, t / "other/files.bbs"},
      {"dangling.bbs", "new.bbs", true, false, true, false, t / "area/new.bbs"},
      {"dangling_out.bbs", "../other/new.bbs", true, false, false, false, t / "other/new.bbs"},
      {"no_dir.bbs", "../nowhere/new.bbs", true, false, false, false, t / "nowhere/new.bbs"},
      {"dir.bbs", ".", true, false, false, true, t / "area"},
      {"loop1.bbs", "loop2.bbs", true, true, false, false, ""},
      {"loop2.bbs", "loop1.bbs", true, true, false, false, ""},
      {"self.bbs", "self.bbs", true, true, false, false, ""},
  };
  for (const Case& c : cases) {
    if (c.text) {
      ASSERT_EQ(symlink(c.text, (t / "area/" + c.name).c_str()), 0) << c.name;
    }
  }
  char* real_root = realpath(t.path().c_str(), nullptr);
  ASSERT_NE(real_root, nullptr);
  const std::string root = real_root;
  free(real_root);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host::LinkWay way = host::where_link_leads(t / "area/" + c.name);
    EXPECT_EQ(way.link, c.link);
    EXPECT_EQ(way.loop, c.loop);
    EXPECT_EQ(way.beside, c.beside);
    EXPECT_EQ(way.exists, c.exists);
    std::string want = c.file;
    if (want.starts_with(t.path())) want = root + want.substr(t.path().size());
    EXPECT_EQ(way.file, want);
  }
  // The same through a path that is itself reached by a link.
  host::LinkWay via = host::where_link_leads(t / "via/area/same.bbs");
  EXPECT_TRUE(via.beside);
  EXPECT_EQ(via.file, root + "/area/real.bbs");
}

}  // namespace
