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

#include "host/raw_file.h"
#include "test_support.h"

namespace {

// Bytes written in place (a reply's mark) never go through a link, though
// the file it leads to is read as ever.
TEST(RawFile, ALinkDoesNotOpenForWriting) {
  TempDir t;
  write_file(t / "elsewhere/1.MSG", "theirs");
  make_dirs(t / "netmail");
  ASSERT_EQ(symlink((t / "elsewhere/1.MSG").c_str(), (t / "netmail/2.MSG").c_str()), 0);
  ASSERT_EQ(symlink("3.MSG", (t / "netmail/4.MSG").c_str()), 0);
  write_file(t / "netmail/3.MSG", "ours");
  for (const char* name : {"netmail/2.MSG", "netmail/4.MSG"}) {
    SCOPED_TRACE(name);
    host::RawFile raw;
    EXPECT_FALSE(raw.open(t / name, true));
    EXPECT_EQ(raw.error(), host::kSymbolicLink);
    EXPECT_EQ(host::error_text(raw.error()), "a symbolic link, which is not written through");
    EXPECT_TRUE(raw.open(t / name, false));
  }
  host::RawFile own;
  ASSERT_TRUE(own.open(t / "netmail/3.MSG", true));
  EXPECT_TRUE(own.write_at(0, "OURS", 4));
  EXPECT_TRUE(own.close());
  EXPECT_EQ(read_file(t / "netmail/3.MSG"), "OURS");
  EXPECT_EQ(read_file(t / "elsewhere/1.MSG"), "theirs");
}

}  // namespace
