// SPDX-License-Identifier: GPL-2.0-or-later
#include <string>

#include <gtest/gtest.h>

#include "host/path_parts.h"

namespace {

TEST(PathParts, TheNameIsWhatFollowsTheLastSlash) {
  struct Case {
    std::string path, name;
  };
  for (const Case& c : {Case{"/bbs/files/utils/PKZ204G.EXE", "PKZ204G.EXE"}, Case{"files.bbs", "files.bbs"},
                        Case{"/files.bbs", "files.bbs"}, Case{"utils/.hidden", ".hidden"}, Case{"utils/", ""},
                        Case{"", ""}}) {
    EXPECT_EQ(host::name_part(c.path), c.name) << c.path;
  }
}

}  // namespace
