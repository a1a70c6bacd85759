// SPDX-License-Identifier: GPL-2.0-or-later
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>

#include <gtest/gtest.h>

#include "host/attributes.h"
#include "host/file_moves.h"
#include "host/temp_files.h"
#include "host_entries.h"
#include "test_support.h"

namespace {

// Checks put_copy on real files in temporary directories: a free name is filled, a taken one is
// left as it is, and a symbolic link moves as a link. The link cases run on one file system and,
// where /dev/shm is a different writable one, across two, so that put_copy has to make the link
// anew instead of hard-linking it. Outcomes are checked by the returned identity, the bytes, the
// link text and the directory listing.
TEST(PutCopy, GivesTheFileASecondNameAndNeverReplaces) {
  TempDir t;
  make_dirs(t / "a");
  make_dirs(t / "b");
  write_file(t / "a/x.zip", "content");
  write_file(t / "b/x.zip", "older");
  EXPECT_EQ(host::put_copy(t / "a/x.zip", t / "b/x.zip").result, host::PutCopy::Result::Taken);
  EXPECT_EQ(read_file(t / "b/x.zip"), "older");
  const host::PutCopy put = host::put_copy(t / "a/x.zip", t / "b/y.zip");
  ASSERT_EQ(put.result, host::PutCopy::Result::Done);
  EXPECT_TRUE(host::is_entry(t / "b/y.zip", put.device, put.inode));
  EXPECT_TRUE(host::holds_copy_of(t / "b/y.zip", t / "a/x.zip"));
  EXPECT_EQ(read_file(t / "a/x.zip"), "content");  // the source goes only when the unit of work says so
  // Missing source, missing target directory, and a file onto itself change nothing.
  EXPECT_EQ(host::put_copy(t / "a/gone.zip", t / "b/gone.zip").result, host::PutCopy::Result::Failed);
  // The source exists here, so the failure comes from link() itself: ENOENT for the missing
  // directory is no reason to try a rename.
  EXPECT_EQ(host::put_copy(t / "b/x.zip", t / "c/x.zip").result, host::PutCopy::Result::Failed);
  EXPECT_EQ(host::put_copy(t / "b/x.zip", t / "b/x.zip").result, host::PutCopy::Result::Taken);
  ASSERT_EQ(symlink((t / "b").c_str(), (t / "link").c_str()), 0);
  EXPECT_TRUE(host::same_file(t / "b/x.zip", t / "link/x.zip"));
  // The two paths differ as text but lead through the linked directory to one entry, so the name
  // counts as taken.
  EXPECT_EQ(host::put_copy(t / "b/x.zip", t / "link/x.zip").result, host::PutCopy::Result::Taken);
  EXPECT_EQ(read_file(t / "b/x.zip"), "older");
}

// readlink() writes no terminating zero, so the string is built from the returned length; a
// failure gives an empty string.
std::string link_text(const std::string& path) {
  char buf[4096];
  ssize_t n = readlink(path.c_str(), buf, sizeof buf);
  return n < 0 ? std::string() : std::string(buf, std::size_t(n));
}

// A directory on another file system than the test's own, when there is one.
std::unique_ptr<TempDir> other_file_system(const TempDir& here) {
  struct stat a, b;
  // Null unless /dev/shm is there, writable and on another device than the test's directory;
  // callers then leave out the cases across file systems.
  if (stat("/dev/shm", &b) != 0 || access("/dev/shm", W_OK) != 0 || stat(here.path().c_str(), &a) != 0 ||
      a.st_dev == b.st_dev)
    return nullptr;
  ScopedEnv tmp("TMPDIR", "/dev/shm");
  return std::make_unique<TempDir>();
}

// A file of an area that is a link moves as the link; the file it points to
// stays where it is, whatever file system the areas are on.
TEST(PutCopy, ALinkMovesAsALink) {
  TempDir t;
  std::unique_ptr<TempDir> shm = other_file_system(t);
  const std::string store = t / "store/GAME.ZIP";
  write_file(store, "the game");
  struct Case {
    const char* what;
    std::string source_dir, target_dir;
    std::string text;       // what the source link holds
    std::string new_text;   // what the moved link holds
  };
  // From a1 and from a2 the relative text reaches t/store. From a2/deep it would mean t/a2/store,
  // so put_copy sets the source's directory in front of it and leaves the ".." in the text as it
  // stands.
  std::vector<Case> cases = {
      {"absolute, one file system", t / "a1", t / "a2", store, store},
      {"relative, still right from the target", t / "a1", t / "a2", "../store/GAME.ZIP", "../store/GAME.ZIP"},
      {"relative, wrong from the target", t / "a1", t / "a2/deep", "../store/GAME.ZIP", t / "a1/../store/GAME.ZIP"},
  };
  if (shm) {
    // An absolute text stays the same, so put_copy tries link() first, gets EXDEV and only then
    // makes a new symbolic link.
    cases.push_back({"absolute, across file systems", t / "a1", shm->path(), store, store});
    cases.push_back({"relative, across file systems", t / "a1", *shm / "b", "../store/GAME.ZIP",
                     t / "a1/../store/GAME.ZIP"});
    cases.push_back({"from the other file system", *shm / "c", t / "a3", store, store});
  }
  for (const Case& c : cases) {
    make_dirs(c.source_dir);
    make_dirs(c.target_dir);
  }
  for (const Case& c : cases) {
    const std::string from = c.source_dir + "/GAME.ZIP", to = c.target_dir + "/GAME.ZIP";
    ASSERT_EQ(symlink(c.text.c_str(), from.c_str()), 0) << c.what;
    const host::PutCopy put = host::put_copy(from, to);
    ASSERT_EQ(put.result, host::PutCopy::Result::Done) << c.what;
    // The source stays unless put_copy had to rename it for want of hard links, and source_gone
    // must say which of the two happened.
    EXPECT_EQ(host::name_exists(from), !put.source_gone) << c.what;
    EXPECT_TRUE(is_link(to)) << c.what;
    EXPECT_EQ(link_text(to), c.new_text) << c.what;
    // same_file() follows links, so this shows that the moved link still reaches the stored file.
    EXPECT_TRUE(host::same_file(to, store)) << c.what;
    for (const std::string& name : names_in(c.target_dir)) EXPECT_FALSE(host::is_temporary_name(name)) << c.what;
    // The cases share directories and one file name, so both links must go before the next case
    // can make its own.
    unlink(to.c_str());
    unlink(from.c_str());
  }
  EXPECT_EQ(read_file(store), "the game");
  EXPECT_EQ(names_in(t / "store"), std::vector<std::string>{"GAME.ZIP"});
}

TEST(PutCopy, ALinkNeverReplacesAFileNorItsOwnTarget) {
  TempDir t;
  std::unique_ptr<TempDir> shm = other_file_system(t);
  write_file(t / "store/GAME.ZIP", "the game");
  make_dirs(t / "a");
  ASSERT_EQ(symlink((t / "store/GAME.ZIP").c_str(), (t / "a/GAME.ZIP").c_str()), 0);
  // Without a second file system the second pass uses t/c, an ordinary directory beside the first.
  for (const std::string& target_dir : {t / "b", shm ? shm->path() : t / "c"}) {
    write_file(target_dir + "/GAME.ZIP", "older");
    EXPECT_EQ(host::put_copy(t / "a/GAME.ZIP", target_dir + "/GAME.ZIP").result, host::PutCopy::Result::Taken)
        << target_dir;
    EXPECT_FALSE(is_link(target_dir + "/GAME.ZIP")) << target_dir;
    EXPECT_EQ(read_file(target_dir + "/GAME.ZIP"), "older");
    EXPECT_EQ(names_in(target_dir), std::vector<std::string>{"GAME.ZIP"});  // no temporary left
  }
  // A link put onto the very file it points to would destroy that file.
  ASSERT_EQ(symlink("../store/GAME.ZIP", (t / "a/OWN.ZIP").c_str()), 0);
  EXPECT_EQ(host::put_copy(t / "a/OWN.ZIP", t / "store/GAME.ZIP").result, host::PutCopy::Result::Taken);
  EXPECT_EQ(read_file(t / "store/GAME.ZIP"), "the game");
  EXPECT_TRUE(is_link(t / "a/OWN.ZIP"));
  // A dangling link has nothing to move.
  ASSERT_EQ(symlink("nowhere", (t / "a/GONE.ZIP").c_str()), 0);
  // put_copy looks at the source through stat(), which fails when the link's file is missing, so
  // it gives up before any name is made at the target.
  EXPECT_EQ(host::put_copy(t / "a/GONE.ZIP", t / "b/GONE.ZIP").result, host::PutCopy::Result::Failed);
  EXPECT_TRUE(is_link(t / "a/GONE.ZIP"));
  EXPECT_FALSE(host::name_exists(t / "b/GONE.ZIP"));
}

}  // namespace
