// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/file_stamp.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "test_support.h"

namespace {

// Checks that a file's stamp tells it from its earlier states, and that a zero byte is found at or
// behind an offset. Both tests write small files in a temporary directory, change them and ask
// again. A missing name gives a plain answer: no existence, no zero byte.
TEST(FileStamp, ChangesWithSizeTimeAndIdentity) {
  TempDir dir;
  const std::string path = dir / "1.MSG";
  EXPECT_FALSE(host::stamp_of(path).exists);
  write_file(path, "abc");
  const host::FileStamp first = host::stamp_of(path);
  EXPECT_TRUE(first.exists);
  EXPECT_EQ(first.size, 3u);
  EXPECT_EQ(host::stamp_of(path), first);

  struct timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  const host::FileStamp dated = host::stamp_of(path);
  EXPECT_NE(dated, first);
  EXPECT_EQ(dated.modified(), 1000000000);

  // The same size and time on another file: another identity.
  write_file(dir / "2.MSG", "xyz");
  ASSERT_EQ(utimensat(AT_FDCWD, (dir / "2.MSG").c_str(), times, 0), 0);
  // The rename keeps the time just set, so size 3 and second 1000000000 both match and the
  // identity alone can differ.
  ASSERT_EQ(rename((dir / "2.MSG").c_str(), path.c_str()), 0);
  EXPECT_NE(host::stamp_of(path), dated);
}

TEST(FileStamp, ZeroByteIsLookedForFromTheOffsetOn) {
  TempDir dir;
  const std::string path = dir / "1.MSG";
  // The length is given because the literal alone would end at its zero byte, which is at index 2.
  write_file(path, std::string("ab\0cd", 5));
  EXPECT_TRUE(host::holds_zero_byte(path, 0));
  EXPECT_TRUE(host::holds_zero_byte(path, 2));
  EXPECT_FALSE(host::holds_zero_byte(path, 3));
  // Far behind the first buffer's worth of bytes.
  write_file(path, std::string(200000, 'x') + '\0');
  EXPECT_TRUE(host::holds_zero_byte(path, 190));
  write_file(path, std::string(200000, 'x'));
  EXPECT_FALSE(host::holds_zero_byte(path, 190));
  EXPECT_FALSE(host::holds_zero_byte(dir / "missing", 0));
  EXPECT_FALSE(host::holds_zero_byte(dir.path(), 0));  // a directory reads as nothing
}

}  // namespace
