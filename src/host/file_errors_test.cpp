// SPDX-License-Identifier: GPL-2.0-or-later
#include <errno.h>

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "host/file_errors.h"

namespace {

// The console names the programs' own reasons in words of their own, and the
// system's error numbers in the system's words.
TEST(FileErrors, EachReasonHasItsWords) {
  struct Case {
    int error;
    std::string text;
  };
  for (const Case& c : {Case{host::kLinkLeadsOut, "a symbolic link to a place outside its directory"},
                        Case{host::kSymbolicLink, "a symbolic link, which is not written through"},
                        Case{0, "unknown error"}, Case{ENOENT, std::strerror(ENOENT)},
                        Case{EACCES, std::strerror(EACCES)}}) {
    SCOPED_TRACE(c.error);
    EXPECT_EQ(host::error_text(c.error), c.text);
  }
}

TEST(FileErrors, OnlyAMissingFileOrDirectoryIsNotFound) {
  for (int e : {ENOENT, ENOTDIR}) EXPECT_TRUE(host::is_not_found(e)) << e;
  for (int e : {0, EACCES, EISDIR, ELOOP, host::kLinkLeadsOut}) EXPECT_FALSE(host::is_not_found(e)) << e;
}

}  // namespace
