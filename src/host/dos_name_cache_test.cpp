// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/dos_name_cache.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "host/ascii.h"
#include "host/dir_reads.h"
#include "host/dos_path.h"
#include "test_support.h"

namespace {

// What a directory's names mean, worked out plainly: every spelling on disk
// grouped by its case-blind form, in byte order.
class Reference {
 public:
  explicit Reference(std::string dir) : dir_(std::move(dir)) {}
  void add(const std::string& name) { by_folded_[host::ascii::upper(name)].insert(name); }
  void remove(const std::string& name) {
    auto at = by_folded_.find(host::ascii::upper(name));
    if (at == by_folded_.end()) return;
    at->second.erase(name);
    if (at->second.empty()) by_folded_.erase(at);
  }

  host::NameCache::Answer answer(const std::string& name) const {
    using Kind = host::NameCache::Answer::Kind;
    host::NameCache::Answer a;
    a.host_path = dir_ + "/" + name;
    auto at = by_folded_.find(host::ascii::upper(name));
    if (at == by_folded_.end()) return a;
    const std::set<std::string>& spellings = at->second;
    a.several = spellings.size() > 1;
    if (spellings.count(name)) {
      a.kind = Kind::Exact;
    } else {
      a.kind = a.several ? Kind::Ambiguous : Kind::OtherCase;
      a.host_path = dir_ + "/" + *spellings.begin();
    }
    return a;
  }

 private:
  std::string dir_;
  std::map<std::string, std::set<std::string>> by_folded_;
};

// Each name as it is, upper- and lower-cased, one byte longer and shorter
// (not "." or "..", which name no entry).
std::vector<std::string> probes_around(const std::vector<std::string>& names) {
  std::vector<std::string> out;
  for (const std::string& n : names) {
    std::string lower = n;
    for (char& c : lower) c = host::ascii::lower(c);
    for (const std::string& p : {n, host::ascii::upper(n), lower, n + "x", n + "\x81", n.substr(0, n.size() - 1)})
      if (!p.empty() && p != "." && p != "..") out.push_back(p);
  }
  return out;
}

void expect_as_reference(host::NameCache& cache, const Reference& reference, const std::string& dos_dir,
                         const std::vector<std::string>& probes) {
  for (const std::string& p : probes) {
    auto got = cache.find(dos_dir + p), want = reference.answer(p);
    EXPECT_EQ(got.kind, want.kind) << p;
    EXPECT_EQ(got.host_path, want.host_path) << p;
    EXPECT_EQ(got.several, want.several) << p;
  }
}

// The cache must name the same host files as resolve(), whatever the case.
TEST(NameCache, AnswersAsResolveDoes) {
  TempDir root;
  ScopedEnv drive("TARNEL_DRIVE_D", root.path());
  for (const char* f : {"AREA/GAME.ZIP", "AREA/game.zip", "AREA/Mixed.Txt", "AREA/lower.arc", "AREA/SUB/X"})
    write_file(root / f, "x");
  host::NameCache cache;
  for (const char* p : {"D:\\AREA\\Game.Zip", "D:\\area\\GAME.ZIP", "D:\\Area\\game.zip", "D:\\AREA\\MIXED.TXT",
                        "d:\\area\\Lower.Arc", "D:\\AREA\\Missing.Zip", "D:\\NODIR\\Game.Zip", "D:\\AREA\\",
                        "D:\\AREA\\SUB", "D:\\AREA\\..", "D:/Area/Mixed.txt"})
    EXPECT_EQ(cache.resolve(p), host::resolve(p)) << p;
}

TEST(NameCache, FollowsWhatTheCallerDid) {
  TempDir root;
  ScopedEnv drive("TARNEL_DRIVE_D", root.path());
  write_file(root / "AREA/old.zip", "x");
  host::NameCache cache;
  std::string old_file = cache.resolve("D:\\Area\\Old.Zip");
  EXPECT_EQ(old_file, root / "AREA/old.zip");
  // Removed on disk and told: the name is given as it was asked for.
  unlink(old_file.c_str());
  cache.removed(old_file);
  EXPECT_EQ(cache.resolve("D:\\Area\\Old.Zip"), host::resolve("D:\\Area\\Old.Zip"));
  // Added: found in any case, as resolve() finds it.
  write_file(root / "AREA/NEW.ZIP", "x");
  cache.added(root / "AREA/NEW.ZIP");
  EXPECT_EQ(cache.resolve("D:\\Area\\new.zip"), root / "AREA/NEW.ZIP");
  EXPECT_EQ(cache.resolve("D:\\Area\\new.zip"), host::resolve("D:\\Area\\new.zip"));
}

// An exact spelling wins; one other spelling is meant; several and none exact is no file.
TEST(NameCache, TellsAmbiguousNames) {
  TempDir root;
  ScopedEnv drive("TARNEL_DRIVE_D", root.path());
  for (const char* f : {"AREA/FOO.ZIP", "AREA/Foo.Zip", "AREA/bar.zip"}) write_file(root / f, "x");
  using Kind = host::NameCache::Answer::Kind;
  const struct {
    const char* path;
    Kind kind;
    const char* host;  // below the root
    bool several;
  } cases[] = {
      {"D:\\AREA\\FOO.ZIP", Kind::Exact, "AREA/FOO.ZIP", true},
      {"D:\\AREA\\Foo.Zip", Kind::Exact, "AREA/Foo.Zip", true},
      {"D:\\AREA\\foo.zip", Kind::Ambiguous, nullptr, true},
      {"D:\\AREA\\BAR.ZIP", Kind::OtherCase, "AREA/bar.zip", false},
      {"D:\\AREA\\bar.zip", Kind::Exact, "AREA/bar.zip", false},
      {"D:\\AREA\\NONE.ZIP", Kind::Missing, "AREA/NONE.ZIP", false},
  };
  host::NameCache cache;
  for (const auto& c : cases) {
    auto answer = cache.find(c.path);
    EXPECT_EQ(answer.kind, c.kind) << c.path;
    EXPECT_EQ(answer.several, c.several) << c.path;
    if (c.host) {
      EXPECT_EQ(answer.host_path, root / c.host) << c.path;
    }
  }
  // Removing one of the two leaves the other meant in any case.
  cache.removed(root / "AREA/FOO.ZIP");
  EXPECT_EQ(cache.find("D:\\AREA\\foo.zip").kind, Kind::OtherCase);
}

// The spellings of one name, and names around them that sort near them: the
// exact one first, else the first in byte order, as resolve() takes it.
TEST(NameCache, SpellingsOfOneNameInByteOrder) {
  TempDir root;
  ScopedEnv drive("TARNEL_DRIVE_D", root.path());
  // "aB.zip" < "ab.zip" in bytes; "AB.ZIP" < "Ab.zip" < "aB.ZIP"; "\x81" sorts after
  // the letters as an unsigned byte and has no case; "AB.ZIP1" and "AB.ZI" are other names.
  const std::vector<std::string> names = {"Ab.zip", "aB.ZIP", "ab.zip", "AB.ZIP", "AB.ZIP1", "AB.ZI",
                                          "\x81" "a.zip", "\x81" "A.zip", "Z.ZIP", "_.ZIP", "a.zip"};
  for (const std::string& n : names) write_file(root / ("AREA/" + n), "x");
  using Kind = host::NameCache::Answer::Kind;
  const struct {
    std::string asked;
    Kind kind;
    std::string host;  // the name on disk it stands for
  } cases[] = {
      {"ab.zip", Kind::Exact, "ab.zip"},
      {"AB.ZIP", Kind::Exact, "AB.ZIP"},
      {"aB.ZIP", Kind::Exact, "aB.ZIP"},
      {"ab.ZIP", Kind::Ambiguous, ""},
      {"ab.zip1", Kind::OtherCase, "AB.ZIP1"},
      {"ab.zi", Kind::OtherCase, "AB.ZI"},
      {"ab.z", Kind::Missing, "ab.z"},
      {"\x81" "A.ZIP", Kind::Ambiguous, ""},
      {"\x81" "a.zip", Kind::Exact, "\x81" "a.zip"},
      {"\x81" "B.ZIP", Kind::Missing, "\x81" "B.ZIP"},
      {"z.zip", Kind::OtherCase, "Z.ZIP"},
      {"_.zip", Kind::OtherCase, "_.ZIP"},
      {"A.ZIP", Kind::OtherCase, "a.zip"},
  };
  host::NameCache cache;
  for (const auto& c : cases) {
    const std::string path = "D:\\AREA\\" + c.asked;
    auto answer = cache.find(path);
    EXPECT_EQ(answer.kind, c.kind) << c.asked;
    if (!c.host.empty()) {
      EXPECT_EQ(answer.host_path, root / ("AREA/" + c.host)) << c.asked;
    }
    // Whatever the kind, the path is the one resolve() gives.
    EXPECT_EQ(cache.resolve(path), host::resolve(path)) << c.asked;
  }
}

// Many changes, more than fit in the short list of additions and more removed
// names than kept: the answers are those of a cache that reads the disk anew.
TEST(NameCache, ManyChangesAnswerAsTheDiskDoes) {
  TempDir root;
  ScopedEnv drive("TARNEL_DRIVE_D", root.path());
  auto name = [](const char* form, int n) {
    char buf[32];
    std::snprintf(buf, sizeof buf, form, n);
    return std::string(buf);
  };
  std::vector<std::string> asked;
  for (int n = 0; n < 400; ++n) {
    write_file(root / ("AREA/" + name("F%04d.ZIP", n)), "x");
    asked.push_back(name("f%04d.zip", n));
    asked.push_back(name("F%04d.ZIP", n));
    asked.push_back(name("f%04d.ZIP", n));
  }
  for (int n = 0; n < 100; ++n) write_file(root / ("AREA/" + name("h%04d.zip", n)), "x");
  for (int n = 0; n < 4; ++n) {
    write_file(root / ("AREA/" + name("k%04d.zip", n)), "x");
    asked.push_back(name("K%04d.zip", n));
  }
  host::NameCache cache;
  ASSERT_EQ(cache.find("D:\\AREA\\f0001.zip").kind, host::NameCache::Answer::Kind::OtherCase);
  auto add = [&](const std::string& n) {
    write_file(root / ("AREA/" + n), "x");
    cache.added(root / ("AREA/" + n));
  };
  auto remove = [&](const std::string& n) {
    unlink((root / ("AREA/" + n)).c_str());
    cache.removed(root / ("AREA/" + n));
  };
  for (int n = 0; n < 400; n += 4) remove(name("F%04d.ZIP", n));       // marked
  for (int n = 0; n < 300; ++n) add(name("G%04d.ZIP", n));             // merged in, more than once
  for (int n = 1; n < 400; n += 2) add(name("f%04d.zip", n));          // a second spelling, after the first
  for (int n = 0; n < 100; ++n) add(name("H%04d.ZIP", n));             // one before the first
  for (int n = 0; n < 300; n += 3) remove(name("G%04d.ZIP", n));       // some of the added ones
  for (int n = 0; n < 400; n += 2) remove(name("F%04d.ZIP", n));       // most of the first ones
  for (int n = 0; n < 400; n += 8) add(name("F%04d.ZIP", n));          // marked, then back again
  for (int n = 0; n < 100; n += 5) remove(name("h%04d.zip", n));       // the older spelling goes
  // A few changes last, too few to be merged in.
  add("F0001.ZIP");  // there already
  remove("F0003.ZIP");
  add("F0003.ZIP");  // back again
  add("Q0001.ZIP");
  remove("Q0001.ZIP");
  add("Q0002.ZIP");
  add("Q0002.ZIP");  // told twice
  remove("Q0002.ZIP");
  add("Q0003.ZIP");
  remove("F0005.ZIP");
  remove("F0005.ZIP");  // told twice
  for (int n = 0; n < 4; ++n) add(name("K%04d.ZIP", n));  // before the spelling that was there
  for (const char* n : {"Q0001.ZIP", "Q0002.ZIP", "Q0003.ZIP", "q0003.zip", "f0003.ZIP", "F0003.ZIP"})
    asked.push_back(n);
  for (int n = 0; n < 300; ++n) {
    asked.push_back(name("g%04d.zip", n));
    asked.push_back(name("G%04d.ZIP", n));
  }
  for (int n = 0; n < 100; ++n) {
    asked.push_back(name("h%04d.zip", n));
    asked.push_back(name("H%04d.ZIP", n));
    asked.push_back(name("H%04d.zip", n));
  }
  host::NameCache fresh;
  for (const std::string& n : asked) {
    const std::string path = "D:\\AREA\\" + n;
    auto got = cache.find(path), want = fresh.find(path);
    EXPECT_EQ(got.kind, want.kind) << n;
    EXPECT_EQ(got.host_path, want.host_path) << n;
    EXPECT_EQ(got.several, want.several) << n;
  }
}

// Names shorter and longer than the leading bytes a listing sorts by first,
// alike in them and differing behind them, bytes above 0x7F and the
// punctuation between the upper- and lower-case letters, before and after
// changes that are merged into the listing.
TEST(NameCache, NamesAlikeInTheirFirstBytes) {
  TempDir root;
  ScopedEnv drive("TARNEL_DRIVE_D", root.path());
  std::vector<std::string> names = {
      "A", "a", "AB", "1", "1234567", "12345678", "123456789", "...", ".hidden", "A B", "\x7f", "\x80", "\xff",
      "\xff" "A", "\xff" "a", "A\xe4", "\xff\xe4", "ABCDEFG", "abcdefg", "ABCDEFGH", "AbCdEfGh", "abcdefgh",
      "ABCDEFGHI", "abcdefghI",
      "ABCDEFGHa", "ABCDEFGHZ", "ABCDEFGH[", "ABCDEFGH`", "ABCDEFG@", "ABCDEFG[", "abcdefg[", "ABCDEFG`",
      "ABCDEFG{", "ABCDEFG~", "ABCDEFG_", "ABCDEFGa", "ABCDEFG\x80", "ABCDEFG\xff", "ABCDEFGH\x80",
      "ABCDEFGH\xe4" "x", "abcdefgh\xe4" "X", "ABCDEFGHIJKLMNOP", "ABCDEFGHIJKLMNOp", "abcdefghijklmnoq",
      "ABCDEFGHIJKLMNOPQRSTUVWXYZ.ZIP", "abcdefghijklmnopqrstuvwxyz.zip", "ABCDEFGHIJKLMNOPQRSTUVWXYz.ZIP"};
  for (std::size_t i = 0, n = names.size(); i < n; ++i) names.push_back(names[i] + (i % 2 ? ".zip" : ".ZIP"));
  Reference reference(root / "AREA");
  for (const std::string& n : names) {
    write_file(root / ("AREA/" + n), "x");
    reference.add(n);
  }
  std::vector<std::string> probes = probes_around(names);
  host::NameCache cache;
  expect_as_reference(cache, reference, "D:\\AREA\\", probes);
  for (const char* p : {"abcdefgh", "ABCDEFGH\x80", "abcdefg[", "ABCDEFGHIJKLMNOPQRSTUVWXYZ.zip", "\xff" "A"})
    EXPECT_EQ(cache.resolve(std::string("D:\\AREA\\") + p), host::resolve(std::string("D:\\AREA\\") + p)) << p;

  // Other spellings and longer names added, enough to be merged in; every
  // other name of the first ones removed.
  std::vector<std::string> added;
  for (const std::string& n : names) {
    std::string swapped = n;
    for (char& c : swapped) c = host::ascii::is_upper(c) ? host::ascii::lower(c) : host::ascii::upper(c);
    for (const std::string& a : {swapped, n + "2"})
      if (std::find(names.begin(), names.end(), a) == names.end() &&
          std::find(added.begin(), added.end(), a) == added.end())
        added.push_back(a);
  }
  for (const std::string& a : added) {
    write_file(root / ("AREA/" + a), "x");
    cache.added(root / ("AREA/" + a));
    reference.add(a);
  }
  for (std::size_t i = 0; i < names.size(); i += 2) {
    unlink((root / ("AREA/" + names[i])).c_str());
    cache.removed(root / ("AREA/" + names[i]));
    reference.remove(names[i]);
  }
  std::vector<std::string> more = probes_around(added);
  probes.insert(probes.end(), more.begin(), more.end());
  expect_as_reference(cache, reference, "D:\\AREA\\", probes);
  host::NameCache fresh;
  expect_as_reference(fresh, reference, "D:\\AREA\\", probes);
}

// A directory whose entries take more than one read of it, long names alike
// in all but a few of their first and last bytes, written in no order.
TEST(NameCache, DirectoryOfManyLongNames) {
  TempDir root;
  ScopedEnv drive("TARNEL_DRIVE_D", root.path());
  std::vector<std::string> names;
  for (int n = 0; n < 2000; ++n) {
    char number[8];
    std::snprintf(number, sizeof number, "%05d", (n * 1009) % 2000);
    const std::string stem = "Lon" + std::to_string(n % 5) + std::string(186, 'n');
    std::string name = stem + number + ".zip";
    if (n % 3 == 0) name = host::ascii::upper(name);
    names.push_back(name);
    if (n % 7 == 0) names.push_back(stem + number + ".ZIP");
  }
  Reference reference(root / "AREA");
  for (const std::string& n : names) {
    write_file(root / ("AREA/" + n), "");
    reference.add(n);
  }
  host::NameCache cache;
  expect_as_reference(cache, reference, "D:\\AREA\\", probes_around(names));
}

// A directory path as resolve() gives it, the last directory looked up in the
// one above it.
TEST(NameCache, DirectoriesAsResolveGivesThem) {
  TempDir root;
  ScopedEnv drive("TARNEL_DRIVE_D", root.path());
  for (const char* f : {"Area/SUB/X", "OTHER/Y", "area2/z"}) write_file(root / f, "x");
  host::NameCache cache;
  for (const char* p : {"D:\\AREA", "D:\\area\\", "D:\\Area\\Sub\\", "D:\\AREA\\SUB", "D:\\", "D:", "D:\\\\",
                        "D:\\NODIR\\", "D:\\NODIR\\SUB\\", "D:\\AREA\\..", "D:\\AREA\\.\\", "D:/area/sub/",
                        "D:\\AREA2\\\\", "D:\\Other"}) {
    EXPECT_EQ(cache.directory(p), host::resolve(p)) << p;
  }
}

// While a unit's DirectoryCache lives, every cache shares one reading of a
// directory and what was told of it; the next unit reads the disk again.
TEST(DirectoryCache, OneReadingForTheUnit) {
  TempDir root;
  ScopedEnv drive("TARNEL_DRIVE_D", root.path());
  using Kind = host::NameCache::Answer::Kind;
  write_file(root / "AREA/OLD.ZIP", "x");
  {
    host::DirectoryCache unit;
    host::NameCache planner;
    EXPECT_EQ(planner.find("D:\\AREA\\old.zip").kind, Kind::OtherCase);
    planner.removed(root / "AREA/OLD.ZIP");
    write_file(root / "AREA/NEW.ZIP", "x");  // by another program, after the unit read the directory
    {
      host::DirectoryCache inner;  // the same unit
      host::NameCache other;
      EXPECT_EQ(other.find("D:\\AREA\\OLD.ZIP").kind, Kind::Missing);
      EXPECT_EQ(other.find("D:\\AREA\\NEW.ZIP").kind, Kind::Missing);
    }
    host::NameCache after_inner;
    EXPECT_EQ(after_inner.find("D:\\AREA\\NEW.ZIP").kind, Kind::Missing);
  }
  // Without a unit a cache reads for itself.
  host::NameCache alone;
  EXPECT_EQ(alone.find("D:\\AREA\\new.zip").kind, Kind::OtherCase);
  EXPECT_EQ(alone.find("D:\\AREA\\OLD.ZIP").kind, Kind::Exact);
  host::DirectoryCache next;
  host::NameCache planner;
  EXPECT_EQ(planner.find("D:\\AREA\\NEW.ZIP").kind, Kind::Exact);
  alone.removed(root / "AREA/NEW.ZIP");  // its own listing, not the unit's
  EXPECT_EQ(host::NameCache().find("D:\\AREA\\NEW.ZIP").kind, Kind::Exact);
}

}  // namespace

namespace {

// A unit that reaches paths reads each directory once, however many paths
// go through it and in whatever case they are asked; each path still gives
// what resolve() gives without the unit: the spelling exactly so first, else
// the first in byte order.
TEST(DirectoryCache, PathsReadEachDirectoryOnce) {
  TempDir root;
  ScopedEnv drive("TARNEL_DRIVE_D", root.path());
  std::vector<std::string> asked;
  for (int n = 1; n <= 40; ++n) {
    char area[16];
    std::snprintf(area, sizeof area, "Area%02d", n);
    write_file(root / ("Files/" + std::string(area) + "/files.bbs"), "x");
    for (const std::string& p : {std::string("D:\\FILES\\") + area + "\\FILES.BBS",
                                 std::string("D:\\files\\") + host::ascii::upper(area) + "\\files.bbs",
                                 std::string("D:\\Files\\") + area + "\\", std::string("D:\\Files\\") + area + "\\New.Zip"})
      asked.push_back(p);
  }
  // Names alike but for their case: the exact one first, then byte order.
  for (const char* f : {"Files/Twin/x", "Files/TWIN/x", "Files/twin/x", "Files/Pair/x", "Files/pAIR/x"})
    write_file(root / f, "x");
  for (const std::string& p : std::vector<std::string>{"D:\\Files\\Twin\\x", "D:\\Files\\twin\\X", "D:\\Files\\TWIN\\", "D:\\Files\\tWiN\\x",
                        "D:\\FILES\\PAIR\\X", "D:\\files\\pair\\x", "D:\\Files\\NoDir\\x", "D:\\Files\\..\\Files\\Twin",
                        "D:\\Files\\Area01\\FILES.BBS\\x", root.path() + "/files/area02/FILES.BBS"})
    asked.push_back(p);

  std::vector<std::string> plain;
  for (const std::string& p : asked) plain.push_back(host::resolve(p));
  host::CountDirectoryReads counted;
  {
    host::DirectoryCache unit(host::DirectoryCache::Reach::Paths);
    for (std::size_t i = 0; i < asked.size(); ++i) {
      EXPECT_EQ(host::resolve(asked[i]), plain[i]) << asked[i];
      EXPECT_EQ(host::NameCache().resolve(asked[i]), plain[i]) << asked[i];
    }
  }
  EXPECT_EQ(counted.reads().at(root / "Files"), 1);
  for (const auto& [dir, reads] : counted.reads()) EXPECT_EQ(reads, 1) << dir;
  // A unit for the names alone leaves resolve() to the disk.
  host::CountDirectoryReads again;
  {
    host::DirectoryCache unit;
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(host::resolve(asked[i]), plain[i]);
  }
  EXPECT_EQ(again.reads().at(root / "Files"), 3);
}

}  // namespace

namespace {

// A unit that reaches directories finds the directories of each path in its
// listings, read once, and leaves the last name of a path to the disk: a
// file the unit made without telling a cache (a new files.bbs, a temporary
// file) is found as it is spelled there. A unit opened inside it that
// reaches paths does so until it ends.
TEST(DirectoryCache, DirectoriesReachLeavesTheLastNameToTheDisk) {
  TempDir root;
  ScopedEnv drive("TARNEL_DRIVE_D", root.path());
  for (int n = 1; n <= 40; ++n) {
    char area[16];
    std::snprintf(area, sizeof area, "Area%02d", n);
    write_file(root / ("Files/" + std::string(area) + "/x"), "x");
  }
  host::CountDirectoryReads counted;
  {
    host::DirectoryCache unit(host::DirectoryCache::Reach::Directories);
    for (int n = 1; n <= 40; ++n) {
      char asked[32], wanted[32];
      std::snprintf(asked, sizeof asked, "D:\\FILES\\AREA%02d\\X", n);
      std::snprintf(wanted, sizeof wanted, "/Files/Area%02d/x", n);
      EXPECT_EQ(host::resolve(asked), root.path() + wanted);
    }
    write_file(root / "Files/Area01/FILES.BBS", "made since the directory was read");
    EXPECT_EQ(host::resolve("D:\\FILES\\AREA01\\files.bbs"), root / "Files/Area01/FILES.BBS");
    {
      host::DirectoryCache inner(host::DirectoryCache::Reach::Paths);
      EXPECT_EQ(host::resolve("D:\\FILES\\AREA02\\X"), root / "Files/Area02/x");
      EXPECT_EQ(host::resolve("D:\\files\\area02\\x"), root / "Files/Area02/x");
      {
        host::DirectoryCache narrower(host::DirectoryCache::Reach::Directories);  // takes nothing away
        EXPECT_EQ(host::resolve("D:\\FILES\\AREA02\\X"), root / "Files/Area02/x");
      }
    }
    EXPECT_EQ(host::resolve("D:\\FILES\\AREA02\\X"), root / "Files/Area02/x");
  }
  EXPECT_EQ(counted.reads().at(root / "Files"), 1);
  // Once for the first path, once in the unit that reached paths, once after it.
  EXPECT_EQ(counted.reads().at(root / "Files/Area02"), 3);
  EXPECT_EQ(counted.reads().at(root / "Files/Area01"), 2);
  // Once the unit is over, resolve() reads the disk again.
  const int before = counted.reads().at(root / "Files");
  EXPECT_EQ(host::resolve("D:\\FILES\\AREA03\\X"), root / "Files/Area03/x");
  EXPECT_EQ(counted.reads().at(root / "Files"), before + 1);
}

}  // namespace

