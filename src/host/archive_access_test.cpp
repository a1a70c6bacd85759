// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/archive_access.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <cstdlib>
#include <ctime>
#include <optional>

#include "host/disk.h"
#include "power_cut_disk.h"
#include "test_support.h"

namespace {

// Exercises the host calls on real files and processes, each test in a temporary directory of its
// own. Outside programs report back through files they write, since their console output is
// discarded. Tests that depend on TMPDIR, PATH or TZ set the variable before the call under test,
// because the host code reads the environment at that moment.
TEST(ArchiveAccess, AnOutsideProgramRunsWithoutShellInputOrConsole) {
  TempDir dir;
  const std::string sh = "/bin/sh";
  EXPECT_EQ(host::run_quietly(sh, {"sh", "-c", "exit 3"}, 1 << 20, 10), 3);
  // The arguments reach it as they are, with no shell in between to split or expand them.
  EXPECT_EQ(host::run_quietly(sh, {"sh", "-c", "printf '%s|' \"$@\" > \"$0\"", dir / "args", "a b", "$HOME", "*"},
                              1 << 20, 10),
            0);
  // After the script, sh -c takes the next argument as $0, here the output file, and the rest as
  // "$@". printf repeats its format for each of them, so every '|' marks the end of one argument.
  EXPECT_EQ(read_file(dir / "args"), "a b|$HOME|*|");
  // Standard input is empty; standard output and error go nowhere.
  EXPECT_EQ(host::run_quietly(sh, {"sh", "-c", "read x; echo \"[$x]\" > \"$0\"; echo to-console; echo >&2 err", dir / "in"},
                              1 << 20, 10),
            0);
  // The read meets the end of /dev/null at once, so x stays empty.
  EXPECT_EQ(read_file(dir / "in"), "[]\n");
  // The fork succeeds and execv fails in the child, so the result is the child's exit code 127 and
  // not -1.
  EXPECT_EQ(host::run_quietly(dir / "none", {"none"}, 1 << 20, 10), 127);
}

TEST(ArchiveAccess, AnOutsideProgramIsHeldToItsLimits) {
  TempDir dir;
  // No file it writes grows past the limit; the write fails rather than killing it.
  EXPECT_NE(host::run_quietly("/bin/sh", {"sh", "-c", "head -c 100000 /dev/zero > \"$0\"", dir / "big"}, 1000, 10), 0);
  struct stat st {};
  ASSERT_EQ(stat((dir / "big").c_str(), &st), 0);
  // SIGXFSZ stays ignored across execv, so head sees a failed write and the file stops at the
  // limit.
  EXPECT_LE(st.st_size, 1000);
  // One that runs too long is stopped.
  const auto start = std::chrono::steady_clock::now();
  // run_quietly compares whole seconds and kills only once the clock is past the deadline, so a
  // limit of 1 may take a second or two longer.
  EXPECT_EQ(host::run_quietly("/bin/sh", {"sh", "-c", "sleep 30"}, 1000, 1), -1);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

TEST(ArchiveAccess, PrivateDirectoryGoesWithWhatIsInIt) {
  TempDir tmp;
  ScopedEnv env("TMPDIR", tmp.path());
  std::string path;
  {
    // One PrivateDir may live at a time: a second made meanwhile would not be ok(), as the signal
    // handler remembers a single path.
    host::PrivateDir dir;
    ASSERT_TRUE(dir.ok());
    path = dir.path();
    EXPECT_EQ(path.rfind(tmp.path(), 0), 0u);
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // The mask drops the file type bits that st_mode also holds.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    write_file(path + "/FILE_ID.DIZ", "x");
    // A link out of the directory: the clean-up must unlink the link itself and leave its target
    // alone.
    ASSERT_EQ(symlink("/etc/passwd", (path + "/LINK").c_str()), 0);
  }
  EXPECT_FALSE(file_exists(path));
  EXPECT_TRUE(file_exists("/etc/passwd"));
}

// The private directory is made and removed through the disk seam; what the
// outside program writes into it is its own.
TEST(ArchiveAccess, PrivateDirectoryGoesThroughTheDisk) {
  TempDir tmp;
  ScopedEnv env("TMPDIR", tmp.path());
  {
    PowerCutDisk dark(tmp.path(), 1);
    host::UseDisk use(dark);
    host::PrivateDir dir;
    // A mkdir error other than EEXIST ends the attempts with the path empty, so the destructor has
    // nothing to remove.
    EXPECT_FALSE(dir.ok());
  }
  EXPECT_TRUE(std::filesystem::is_empty(tmp.path()));
  PowerCutDisk disk(tmp.path());
  // Declared outside the inner scope so that the directory's destructor still runs on this disk.
  host::UseDisk use(disk);
  std::string path;
  {
    host::PrivateDir dir;
    ASSERT_TRUE(dir.ok());
    path = dir.path();
    write_file(path + "/FILE_ID.DIZ", "x");
  }
  EXPECT_FALSE(file_exists(path));
  // The order matters, since rmdir takes only an empty directory.
  const std::vector<std::string> want = {"mkdir " + path, "unlink " + path + "/FILE_ID.DIZ", "rmdir " + path};
  EXPECT_EQ(disk.log(), want);
}

TEST(ArchiveAccess, PlainFilesAndPrograms) {
  TempDir dir;
  write_file(dir / "A.DIZ", "0123456789");
  EXPECT_EQ(host::read_plain_file(dir / "A.DIZ", 4), "0123");
  ASSERT_EQ(symlink((dir / "A.DIZ").c_str(), (dir / "LINK.DIZ").c_str()), 0);
  EXPECT_FALSE(host::read_plain_file(dir / "LINK.DIZ", 4));  // a link is not read
  EXPECT_FALSE(host::read_plain_file(dir.path(), 4));

  write_file(dir / "bin/tool", "#!/bin/sh\n");
  write_file(dir / "bin/plain", "");
  chmod((dir / "bin/tool").c_str(), 0755);
  // '/' binds tighter than '+', so the last entry is the whole path of bin; the empty entry
  // between the colons means the current directory.
  ScopedEnv path("PATH", "/nonexistent::" + dir / "bin");
  EXPECT_EQ(host::find_program("tool"), dir / "bin/tool");
  EXPECT_FALSE(host::find_program("plain"));  // not executable
  // A name with a slash is refused before PATH is searched.
  EXPECT_FALSE(host::find_program("bin/tool"));
  EXPECT_FALSE(host::find_program("missing"));
}

}  // namespace

namespace {

TEST(ArchiveAccess, ReadAtAnOffset) {
  TempDir dir;
  write_file(dir / "F", "0123456789");
  const int fd = host::open_for_reading(dir / "F");
  ASSERT_GE(fd, 0);
  char buf[16];
  EXPECT_EQ(host::read_at(fd, 3, buf, 4), 4);
  EXPECT_EQ(std::string(buf, 4), "3456");
  // read_at goes on after a short read until it has n bytes or reads 0, so 2 here really means the
  // end.
  EXPECT_EQ(host::read_at(fd, 8, buf, 16), 2);  // the end of the file
  EXPECT_EQ(std::string(buf, 2), "89");
  // An offset past the end is no error, just nothing read.
  EXPECT_EQ(host::read_at(fd, 20, buf, 4), 0);
  host::close_file(fd);
  EXPECT_EQ(host::read_at(-1, 0, buf, 4), -1);
}

TEST(ArchiveAccess, TheTimeZoneIsNamedOnceWhereTzIsNotSet) {
  const char* old = std::getenv("TZ");
  // Copied, because changing TZ may invalidate the pointer getenv gave.
  const std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
  unsetenv("TZ");
  host::keep_time_zone();
  ASSERT_NE(std::getenv("TZ"), nullptr);
  EXPECT_STREQ(std::getenv("TZ"), ":/etc/localtime");
  setenv("TZ", "EST5EDT", 1);
  host::keep_time_zone();
  EXPECT_STREQ(std::getenv("TZ"), "EST5EDT");  // the user's stays
  if (saved)
    setenv("TZ", saved->c_str(), 1);
  else
    unsetenv("TZ");
  // Makes the C library take up the restored zone, so later tests do not run in this one's.
  tzset();
}

}  // namespace
