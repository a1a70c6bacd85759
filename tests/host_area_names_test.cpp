// SPDX-License-Identifier: GPL-2.0-or-later
// A host area's files.bbs is named on the console as the disk spells it, so
// that the path a cron log shows is one the sysop can open.
#include <gtest/gtest.h>

#include <string>

#include "worded_context.h"
#include "area_tree_fixture.h"
#include "captured_console.h"
#include "tarneler/apply/files_bbs.h"
#include "tarneler/apply/unit_of_work.h"
#include "test_support.h"
#include "work_entries.h"

namespace {

TEST(HostAreaNames, TheFilesBbsIsNamedAsTheDiskSpellsIt) {
  const struct {
    const char* on_disk;  // the area's files.bbs; "" for an area without one
    const char* shown;
  } cases[] = {{"FILES.BBS", "FILES.BBS"}, {"files.bbs", "files.bbs"}, {"Files.Bbs", "Files.Bbs"}};
  for (const auto& c : cases) {
    AreaTree tree;
    const std::string ham = tree.host("srv/ham"), games = tree.host("srv/games");
    make_dirs(ham);
    make_dirs(games);
    tree.area(1, ham);
    tree.area(2, games + "/");
    tree.put(std::string("srv/ham/") + c.on_disk, dos("CWTRAIN.ZIP  No description\nLOG.ZIP      No description\n"));
    tree.put("srv/ham/CWTRAIN.ZIP", "cw");
    tree.put("srv/ham/LOG.ZIP", "log");
    CapturedConsole console;
    process_files_bbs({describe(1, "CWTRAIN.ZIP", "Morse trainer"), move(1, 2, "LOG.ZIP", "A logger")}, tree.areas,
                      worded(ApplyContext{{tree.host("TARNELER.JNL"), "D:\\Tarneler.Jnl"}, "the reply", "", false, false, {}}));
    const std::string out = console.out(), shown = ham + "/" + c.shown;
    EXPECT_NE(out.find("\nReading " + shown + "\n"), std::string::npos) << c.on_disk << out;
    EXPECT_NE(out.find("\nSaving " + shown + " back to disk"), std::string::npos) << c.on_disk << out;
    // The target area has none: it is made, and named, as FILES.BBS.
    EXPECT_NE(out.find("\nCannot open " + games + "/FILES.BBS\nMaking a new one"), std::string::npos) << out;
    EXPECT_NE(out.find("\nSaving " + games + "/FILES.BBS back to disk"), std::string::npos) << out;
    EXPECT_EQ(tree.get(std::string("srv/ham/") + c.on_disk), dos("CWTRAIN.ZIP  Morse trainer\n"));
    EXPECT_EQ(tree.get("srv/games/FILES.BBS"), dos("LOG.ZIP      A logger\n"));
  }
}

}  // namespace
