// SPDX-License-Identifier: GPL-2.0-or-later
#include "common/failure_reason.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "test_support.h"

namespace {

TEST(FailureReason, TheSystemsWordsAndWhereADosPathWasLookedFor) {
  TempDir t;
  make_dirs(t / "BBS");
  ScopedEnv drive("TARNEL_DRIVE_C", t.path());
  EXPECT_EQ(failure_reason("C:\\BBS\\ALLFILES.LST", EACCES), std::strerror(EACCES));
  // A missing file keeps the spelling it was given; the directory found is spelled as on disk.
  EXPECT_EQ(failure_reason("C:\\bbs\\AllFiles.Lst", ENOENT),
            std::string(std::strerror(ENOENT)) + " - looked for at " + t.path() + "/BBS/AllFiles.Lst");
  EXPECT_EQ(failure_reason("D:\\LISTS\\X.LST", ENOENT),
            std::string(std::strerror(ENOENT)) + " - looked for at /LISTS/X.LST");  // no TARNEL_DRIVE_D
  // A host path is where it was looked for.
  EXPECT_EQ(failure_reason("/srv/none/x.lst", ENOENT), std::strerror(ENOENT));
  EXPECT_EQ(failure_reason("C:\\X", 0), "unknown error");
}

}  // namespace
