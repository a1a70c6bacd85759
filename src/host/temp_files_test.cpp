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

#include "host/file_writer.h"
#include "host/temp_files.h"
#include "host_entries.h"
#include "test_support.h"

namespace {

TEST(StaleTemporaries, OnlyTheProgramsOwnNamesAreRemoved) {
  TempDir t;
  // What a SIGKILL leaves of a file being replaced and of a new one.
  write_file(t / "files.bbs", "old");
  pid_t pid = fork();
  if (pid == 0) {
    host::FileWriter replacing, creating;
    if (!replacing.replace(t / "files.bbs") || !creating.create_new(t / "12.MSG")) _exit(3);
    replacing.text(std::string(1 << 17, 'x'));  // past the write buffer: on disk
    raise(SIGKILL);
    _exit(4);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status));
  ASSERT_EQ(names_in(t.path()).size(), 3u);  // files.bbs and two temporaries

  // Users' files that look alike, and things of the very form that are no regular file.
  const char* kept[] = {".files.bbs.Ab3dE9",            // an older form of temporary name
                        ".files.bbs.tarnel-tmp-Ab3dE",   // five characters
                        ".files.bbs.tarnel-tmp-Ab3dE9x", // seven
                        ".files.bbs.tarnel-tmp-Ab-dE9",  // not a letter or digit
                        "files.bbs.tarnel-tmp-Ab3dE9",   // not hidden
                        ".tarnel-tmp-Ab3dE9",            // no name before the mark
                        ".profile.tarnel-backup",         ".files.bbs~"};
  for (const char* name : kept) write_file(t / name, "user's");
  make_dirs(t / ".dir.tarnel-tmp-Ab3dE9");
  write_file(t / "sub/.files.bbs.tarnel-tmp-Ab3dE9", "below");
  write_file(t / "outside", "target of a link");
  ASSERT_EQ(symlink((t / "outside").c_str(), (t / ".link.tarnel-tmp-Ab3dE9").c_str()), 0);
  write_file(t / ".FILE_ID.DIZ.tarnel-tmp-09azAZ", "stale");

  EXPECT_EQ(host::remove_stale_temporaries(t.path()), 3);
  std::vector<std::string> left = names_in(t.path());
  for (const char* name : kept) EXPECT_NE(std::find(left.begin(), left.end(), name), left.end()) << name;
  EXPECT_EQ(left.size(), std::size(kept) + 5);  // the kept, the directory, sub, outside, the link, files.bbs
  EXPECT_EQ(read_file(t / "files.bbs"), "old");
  EXPECT_EQ(read_file(t / "outside"), "target of a link");
  EXPECT_TRUE(file_exists(t / "sub/.files.bbs.tarnel-tmp-Ab3dE9"));
  EXPECT_EQ(host::remove_stale_temporaries(t.path() + "/"), 0);
  EXPECT_EQ(host::remove_stale_temporaries(t / "missing"), 0);
}

TEST(StaleTemporaries, ALongNameStillGetsATemporaryOfTheForm) {
  TempDir t;
  std::string name(250, 'n');
  write_file(t / name, "old");
  host::FileWriter w;
  ASSERT_TRUE(w.replace(t / name));
  w.text("new");
  std::vector<std::string> names = names_in(t.path());
  ASSERT_EQ(names.size(), 2u);
  EXPECT_TRUE(host::is_temporary_name(names[0]) || host::is_temporary_name(names[1]));
  ASSERT_TRUE(w.commit());
  EXPECT_EQ(read_file(t / name), "new");
}

}  // namespace
