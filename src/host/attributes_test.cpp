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
#include "host/raw_file.h"
#include "test_support.h"

namespace {

// Builds real files, directories and a link in temporary directories and checks what attributes(),
// name_exists(), remove_file() and RawFile make of them. The refusals for a read-only file come
// from the mode bits that attributes() reads before the system is asked, so they hold for a run as
// root too. Each test has its own TempDir, so neither depends on what the other leaves behind.
TEST(Attributes, ReadOnlyFilesAndDirectoriesAreNotDeleted) {
  TempDir t;
  write_file(t / "ro.zip", "x");
  chmod((t / "ro.zip").c_str(), 0444);
  make_dirs(t / "dir.zip");
  write_file(t / "rw.zip", "x");
  EXPECT_TRUE(host::attributes(t / "ro.zip").read_only);
  EXPECT_FALSE(host::remove_file(t / "ro.zip"));
  EXPECT_FALSE(host::remove_file(t / "dir.zip"));
  EXPECT_FALSE(host::remove_file(t / "missing"));
  EXPECT_TRUE(host::remove_file(t / "rw.zip"));
  EXPECT_TRUE(file_exists(t / "ro.zip"));
  EXPECT_TRUE(file_exists(t / "dir.zip"));
  EXPECT_FALSE(file_exists(t / "rw.zip"));
  host::RawFile raw;
  EXPECT_FALSE(raw.open(t / "ro.zip", true));
  EXPECT_TRUE(raw.open(t / "ro.zip", false));
}

// What a directory listing on DOS showed of a name; a dangling link is no
// file to show, but its name is taken.
TEST(Attributes, ShowWhatDosShowedOfAName) {
  TempDir t;
  write_file(t / "FILE.ZIP", "x");
  write_file(t / ".hidden", "x");
  make_dirs(t / "SUB");
  // With 0555 the owner-write bit is clear, and attributes() applies the same test to a directory
  // as to a file.
  chmod((t / "SUB").c_str(), 0555);
  // stat() follows the link and fails, so exists stays false; lstat() finds the link itself, so
  // the name counts as taken.
  ASSERT_EQ(symlink("nowhere", (t / "dangling").c_str()), 0);
  struct Case {
    const char* name;
    bool exists, directory, hidden, read_only, name_taken;
  };
  for (const Case& c : {Case{"FILE.ZIP", true, false, false, false, true}, Case{".hidden", true, false, true, false, true},
                        Case{"SUB", true, true, false, true, true}, Case{"missing", false, false, false, false, false},
                        Case{"dangling", false, false, false, false, true}}) {
    SCOPED_TRACE(c.name);
    const host::Attributes a = host::attributes(t / c.name);
    EXPECT_EQ(a.exists, c.exists);
    EXPECT_EQ(a.directory, c.directory);
    EXPECT_EQ(a.hidden, c.hidden);
    EXPECT_EQ(a.read_only, c.read_only);
    EXPECT_EQ(host::name_exists(t / c.name), c.name_taken);
  }
  chmod((t / "SUB").c_str(), 0755);
}

}  // namespace
