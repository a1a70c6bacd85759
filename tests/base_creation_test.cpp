// SPDX-License-Identifier: GPL-2.0-or-later
// A new message base over what a creation cut by a power failure left: the
// files it had made, still empty, are taken over; a file that holds anything
// is refused and kept as it is.
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "common/jam_base.h"
#include "common/squish_base.h"
#include "jam_check.h"
#include "squish_check.h"
#include "test_support.h"

namespace {

struct Kind {
  const char* name;
  std::vector<const char*> exts;  // in the order the creation makes them
  std::function<base::Status(const std::string&)> create;
  std::function<std::string(const std::string&)> check;
};

std::vector<Kind> kinds() {
  return {{"JAM", {".jdt", ".jdx", ".jlr", ".jhr"}, [](const std::string& p) { return jam::Base::create(p, 0); },
           [](const std::string& p) { return jam_check::check(p); }},
          {"Squish", {".sqi", ".sqd"}, [](const std::string& p) { return squish::Base::create(p); },
           [](const std::string& p) { return squish_check::check(p); }}};
}

TEST(BaseCreation, TakesOverTheEmptyFilesOfACutCreation) {
  for (const Kind& k : kinds())
    for (std::size_t left = 1; left <= k.exts.size(); ++left) {
      TempDir dir;
      const std::string path = dir / "NETMAIL";
      for (std::size_t i = 0; i < left; ++i) write_file(path + k.exts[i], "");
      base::Status s = k.create(path);
      EXPECT_TRUE(s.ok()) << k.name << " with " << left << " left: " << s.text();
      EXPECT_EQ(k.check(path), "") << k.name << " with " << left << " left";
    }
}

TEST(BaseCreation, RefusesAFileThatHoldsSomethingAndKeepsIt) {
  for (const Kind& k : kinds())
    for (const char* ext : k.exts) {
      TempDir dir;
      const std::string path = dir / "NETMAIL";
      write_file(path + ext, "not ours");
      base::Status s = k.create(path);
      EXPECT_EQ(s.outcome, base::Outcome::Broken) << k.name << ext;
      EXPECT_EQ(s.path, path + ext) << k.name;
      EXPECT_EQ(read_file(path + ext), "not ours") << k.name << ext;
    }
}

TEST(BaseCreation, RefusesAnEmptyFileThatIsALink) {
  for (const Kind& k : kinds()) {
    TempDir dir;
    const std::string path = dir / "NETMAIL";
    write_file(dir / "elsewhere", "");
    ASSERT_EQ(symlink((dir / "elsewhere").c_str(), (path + k.exts[0]).c_str()), 0);
    base::Status s = k.create(path);
    EXPECT_EQ(s.outcome, base::Outcome::Broken) << k.name;
    EXPECT_EQ(read_file(dir / "elsewhere"), "") << k.name;
  }
}

}  // namespace
