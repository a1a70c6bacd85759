// SPDX-License-Identifier: GPL-2.0-or-later
// Areas whose FILES.RA directory is a host path (/srv/bbs/files/hamradio):
// every step acts on the area's own files, never on a namesake in the
// working directory.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>

#include "worded_context.h"
#include "area_tree_fixture.h"
#include "captured_console.h"
#include "tarneler/adoption/archive_adoption.h"
#include "tarneler/apply/files_bbs.h"
#include "tarneler/apply/unit_of_work.h"
#include "test_support.h"
#include "work_entries.h"
#ifdef TARNEL_HAVE_LIBARCHIVE
#include "archive_writer.h"
#endif

namespace {

namespace fs = std::filesystem;

// An adoption of -F: a new description for a line the report showed.
file_entry adopt(std::int16_t area, std::string name, std::string description, std::string reported) {
  file_entry e = describe(area, std::move(name), std::move(description));
  e.reported = std::move(reported);
  return e;
}

// Area 1 is a host directory, area 2 a DOS one; the run starts in a working
// directory that holds a file of the same name and a files.bbs of its own.
struct HostArea {
  // Declared before the two paths, since members are initialised in this order and both are made
  // from the tree.
  AreaTree tree;
  std::string hostdir;
  std::string cwd;
  explicit HostArea(bool trailing_slash) : hostdir(tree.host("srv/bbs/files/hamradio")), cwd(tree.host("cwd")) {
    make_dirs(hostdir);
    make_dirs(cwd);
    tree.area(1, hostdir + (trailing_slash ? "/" : ""));
    tree.area(2, "D:\\AREA2", "AREA2");
    tree.put("srv/bbs/files/hamradio/files.bbs", dos("CWTRAIN.ZIP  No description\nLOG.ZIP      A logger\n"));
    // The area's copies and their namesakes differ in content, so a snapshot tells which of the
    // two was moved or removed.
    tree.put("srv/bbs/files/hamradio/CWTRAIN.ZIP", "the area's CWTRAIN");
    tree.put("AREA2/FILES.BBS", dos("OTHER.ZIP    other\n"));
    tree.put("AREA2/OTHER.ZIP", "the area's OTHER");
    tree.put("cwd/CWTRAIN.ZIP", "namesake");
    tree.put("cwd/OTHER.ZIP", "namesake");
    // This list has a line for CWTRAIN.ZIP as well, so an edit that strays into the working
    // directory changes its bytes.
    tree.put("cwd/FILES.BBS", dos("CWTRAIN.ZIP  the namesake's\n"));
  }
  std::string apply(const EntryList& work, bool dry_run = false) {
    CapturedConsole console;
    // The run has to start beside the namesakes: a step that dropped the directory from a path
    // would find a file here instead of failing.
    ScopedCwd in(cwd);
    process_files_bbs(work, tree.areas, worded(ApplyContext{{tree.host("TARNELER.JNL"), "D:\\Tarneler.Jnl"}, "the reply", "",
                                                     false, dry_run, {}}));
    return console.out();
  }
  // Maps each file's path below the root to its bytes, the working directory included. Comparing
  // two of these maps shows changed, missing and left-over files alike; directories are skipped,
  // so an empty one does not show.
  std::map<std::string, std::string> snapshot() const {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(tree.root()))
      if (!e.is_directory()) files[fs::relative(e.path(), tree.root()).string()] = read_file(e.path().string());
    return files;
  }
};

TEST(HostPathAreas, EveryStepActsOnTheAreasOwnFiles) {
  const std::string area = "srv/bbs/files/hamradio/";
  const struct {
    const char* label;
    file_entry entry;
    // Turns the snapshot taken before the run into the one expected after it; what it does not
    // touch must stay byte for byte.
    std::function<void(std::map<std::string, std::string>&)> change;
    const char* shown;  // a console line, the host directory spelled out by "@"
  } cases[] = {
      {"describe", describe(1, "CWTRAIN.ZIP", "Morse trainer"),
       [&](auto& f) { f[area + "files.bbs"] = dos("CWTRAIN.ZIP  Morse trainer\nLOG.ZIP      A logger\n"); },
       "\nSaving @/files.bbs back to disk"},
      {"adopt", adopt(1, "CWTRAIN.ZIP", "Morse trainer", "No description"),
       [&](auto& f) { f[area + "files.bbs"] = dos("CWTRAIN.ZIP  Morse trainer\nLOG.ZIP      A logger\n"); },
       "\nReading @/files.bbs"},
      {"kill", kill(1, "CWTRAIN.ZIP"),
       [&](auto& f) {
         f.erase(area + "CWTRAIN.ZIP");
         f[area + "files.bbs"] = dos("LOG.ZIP      A logger\n");
       },
       "\nKilling file @/CWTRAIN.ZIP"},
      {"move out", move(1, 2, "CWTRAIN.ZIP", "Morse trainer"),
       [&](auto& f) {
         f.erase(area + "CWTRAIN.ZIP");
         f[area + "files.bbs"] = dos("LOG.ZIP      A logger\n");
         // The bytes must be those of the area's file; "namesake" here would mean the copy in the
         // working directory was taken.
         f["AREA2/CWTRAIN.ZIP"] = "the area's CWTRAIN";
         // The moved file's line goes to the end of the list, its name padded to 13 columns: 11
         // characters and two spaces.
         f["AREA2/FILES.BBS"] = dos("OTHER.ZIP    other\nCWTRAIN.ZIP  Morse trainer\n");
       },
       "\nMoving @/CWTRAIN.ZIP to D:\\Area2\\Cwtrain.Zip"},
      {"move in", move(2, 1, "OTHER.ZIP", "Other"),
       [&](auto& f) {
         f.erase("AREA2/OTHER.ZIP");
         f[area + "OTHER.ZIP"] = "the area's OTHER";
         // The list loses its only line but stays as an empty file, so the key must remain with no
         // bytes.
         f["AREA2/FILES.BBS"] = "";
         f[area + "files.bbs"] = dos("CWTRAIN.ZIP  No description\nLOG.ZIP      A logger\nOTHER.ZIP    Other\n");
       },
       "\nMoving D:\\Area2\\Other.Zip to @/OTHER.ZIP"},
  };
  for (bool trailing_slash : {false, true}) {
    for (bool dry_run : {false, true}) {
      for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.label) + (trailing_slash ? ", with '/'" : ", without '/'") +
                     (dry_run ? ", dry run" : ""));
        // A new tree for each case, as the run before may have moved or killed files.
        HostArea b(trailing_slash);
        auto expected = b.snapshot();
        // A dry run must leave the first snapshot as it was, yet the console line is expected from
        // it too.
        if (!dry_run) c.change(expected);
        std::string out = b.apply({c.entry}, dry_run);
        std::string line = c.shown;
        // The host directory goes in without its trailing slash even when the area has one, so a
        // doubled slash in the output fails the test. Each case needs its "@", as replace() throws
        // when find() returns npos.
        line.replace(line.find('@'), 1, b.hostdir);
        EXPECT_NE(out.find(line), std::string::npos) << out;
        EXPECT_EQ(b.snapshot(), expected);
      }
    }
  }
}

#ifdef TARNEL_HAVE_LIBARCHIVE
TEST(HostPathAreas, ArchivesAreReadFromTheAreasOwnDirectory) {
  for (bool trailing_slash : {false, true}) {
    SCOPED_TRACE(trailing_slash ? "with '/'" : "without '/'");
    HostArea b(trailing_slash);
    // Replaces the plain text the constructor wrote there. The two archives differ only in their
    // description, so the text adopted shows which one was opened.
    b.tree.put("srv/bbs/files/hamradio/CWTRAIN.ZIP", archive_of({{"FILE_ID.DIZ", "Morse trainer"}}));
    b.tree.put("cwd/CWTRAIN.ZIP", archive_of({{"FILE_ID.DIZ", "The namesake"}}));
    EntryList work{describe(1, "CWTRAIN.ZIP", "")};
    CapturedConsole console;
    ScopedCwd in(b.cwd);
    EXPECT_EQ(adopt_from_archives(work, b.tree.areas, ArchiveSearch{{"No description"}, 254, std::nullopt}), 1u) << console.out();
    EXPECT_EQ(work.front().description, "Morse trainer");
  }
}
#endif

}  // namespace
