// SPDX-License-Identifier: GPL-2.0-or-later
// The message bases against power cuts: for every call of a change that
// touches the disk, the power goes there and only what was synced comes back.
// The base must then pass the structural check, read whole, and take the
// next change as a sound base does. A sync left out must make that fail.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "common/jam_base.h"
#include "common/squish_base.h"
#include "host/disk.h"
#include "jam_check.h"
#include "message_base_support.h"
#include "power_cut_disk.h"
#include "squish_check.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;

// One kind of base, seen through the same few steps.
struct Kind {
  const char* name;
  std::vector<const char*> exts;
  std::function<void(const std::string& path)> make;  // a base of three messages
  std::function<std::string(const std::string& path, bool after_cut)> check;
  std::function<std::string(const std::string& path, std::size_t& count)> read_all;  // "" or the fault
  std::function<bool(const std::string& path)> append;
  std::vector<std::pair<const char*, std::function<bool(const std::string& path)>>> changes;
  // Changes whose cut may leave a state that only the next change finishes
  // (our reader opens it meanwhile; the check is made after that change).
  std::vector<std::pair<const char*, std::function<bool(const std::string& path)>>> finished_by_next;
};

template <class B, class M>
std::string read_every(const std::string& path, std::size_t& count) {
  B b(path);
  base::Status s = b.open();
  if (!s.ok()) return s.text();
  count = 0;
  for (std::size_t i = 0; i < b.size(); ++i) {
    M m;
    if (!(s = b.read(i, m)).ok()) return s.text();
    ++count;
  }
  return "";
}

jam::Ref jam_ref(const std::string& path, std::size_t i) {
  jam::Base b(path);
  jam::Message m;
  if (!b.open().ok() || !b.read(i, m).ok()) return {};
  return jam::Ref{m.header, m.msgid};
}

std::vector<Kind> kinds() {
  Kind sq{"Squish", {".sqd", ".sqi"},
          [](const std::string& p) {
            ASSERT_TRUE(squish::Base::create(p).ok());
            squish::Base b(p);
            for (std::uint32_t s = 1; s <= 3; ++s) ASSERT_TRUE(b.append(report_netmail("Sam", "t\r", s), 0).ok());
          },
          [](const std::string& p, bool cut) { return squish_check::check(p, cut); },
          read_every<squish::Base, squish::Message>,
          [](const std::string& p) { return squish::Base(p).append(report_netmail("Sam", "new\r", 77), 0).ok(); },
          {{"mark received", [](const std::string& p) { return squish::Base(p).mark_received(2, 0).ok(); }},
           {"link a reply", [](const std::string& p) { return squish::Base(p).link_reply(1, 3, 0).ok(); }}},
          {{"delete", [](const std::string& p) { return squish::Base(p).remove(2, 0).ok(); }},
           {"delete the first", [](const std::string& p) { return squish::Base(p).remove(1, 0).ok(); }},
           {"delete the last", [](const std::string& p) { return squish::Base(p).remove(3, 0).ok(); }},
           {"delete two", [](const std::string& p) {
              squish::Base b(p);
              return b.remove(2, 0).ok() && b.remove(3, 0).ok();
            }},
           {"delete every one", [](const std::string& p) {
              squish::Base b(p);
              return b.remove(3, 0).ok() && b.remove(1, 0).ok() && b.remove(2, 0).ok();
            }}}};
  Kind jm{"JAM", {".jhr", ".jdt", ".jdx"},
          [](const std::string& p) {
            ASSERT_TRUE(jam::Base::create(p, 0).ok());
            jam::Base b(p);
            for (std::uint32_t s = 1; s <= 3; ++s) ASSERT_TRUE(b.append(report_netmail("Sam", "t\r", s), 0).ok());
          },
          [](const std::string& p, bool cut) { return jam_check::check(p, cut); },
          read_every<jam::Base, jam::Message>,
          [](const std::string& p) { return jam::Base(p).append(report_netmail("Sam", "new\r", 77), 0).ok(); },
          {{"mark received", [](const std::string& p) { return jam::Base(p).mark_received(jam_ref(p, 1), 0).ok(); }},
           {"delete", [](const std::string& p) { return jam::Base(p).remove(jam_ref(p, 1), 0).ok(); }},
           {"link a reply", [](const std::string& p) { return jam::Base(p).link_reply(jam_ref(p, 0), jam_ref(p, 2), 0).ok(); }}},
          {}};
  return {sq, jm};
}

// Cuts the power at each call of `change` in turn; "" when the base was sound
// after every cut, else the first cut that left it otherwise.
std::string sweep(const Kind& k, const std::function<bool(const std::string&)>& change, const std::string& left_out,
                  long* calls_out = nullptr, bool finished_by_next = false) {
  TempDir tmpl;
  k.make(tmpl / "NETMAIL");
  long calls = 0;
  {
    TempDir dir;
    for (const char* e : k.exts) fs::copy_file(tmpl / (std::string("NETMAIL") + e), dir / (std::string("NETMAIL") + e));
    PowerCutDisk clean(dir.path());
    host::UseDisk use(clean);
    if (!change(dir / "NETMAIL")) return "the change fails without a cut";
    calls = clean.calls();
  }
  if (calls_out) *calls_out = calls;
  for (long n = 1; n <= calls; ++n) {
    TempDir dir;
    for (const char* e : k.exts) fs::copy_file(tmpl / (std::string("NETMAIL") + e), dir / (std::string("NETMAIL") + e));
    const std::string path = dir / "NETMAIL";
    {
      PowerCutDisk cut(dir.path(), n);
      cut.leave_out_sync(left_out);
      host::UseDisk use(cut);
      change(path);
      cut.reboot();
    }
    const std::string at = "cut at call " + std::to_string(n) + " of " + std::to_string(calls) + ": ";
    if (auto e = k.check(path, true); !e.empty() && !finished_by_next) return at + "check: " + e;
    std::size_t count = 0;
    if (auto e = k.read_all(path, count); !e.empty()) return at + "read: " + e;
    // (What a delete leaves is checked message by message on its own below.)
    if (!finished_by_next && count < 3) return at + "messages lost";
    if (!k.append(path)) return at + "the next append fails";
    if (auto e = k.check(path, false); !e.empty()) return at + "after the next append: " + e;
  }
  return "";
}

TEST(MessageBaseCut, AppendSurvivesACutAtEveryCall) {
  for (const Kind& k : kinds()) {
    long calls = 0;
    EXPECT_EQ(sweep(k, k.append, "", &calls), "") << k.name;
    EXPECT_GE(calls, 4) << k.name;  // writes and syncs of three or four files at least
  }
}

TEST(MessageBaseCut, EveryOtherChangeSurvivesACutAtEveryCall) {
  for (const Kind& k : kinds())
    for (const auto& [name, change] : k.changes) EXPECT_EQ(sweep(k, change, ""), "") << k.name << ": " << name;
}

TEST(MessageBaseCut, AChangeTheNextOneFinishesSurvivesACutAtEveryCall) {
  for (const Kind& k : kinds())
    for (const auto& [name, change] : k.finished_by_next)
      EXPECT_EQ(sweep(k, change, "", nullptr, true), "") << k.name << ": " << name;
}

// A Squish delete (of a middle and of the last message) cut at any call:
// by our reader and by the count and index alone, the message is read whole
// as it was, or is gone and none other with it; the next delete of it
// finishes the base.
TEST(MessageBaseCut, ASquishDeleteLeavesTheMessageWholeOrGone) {
  TempDir tmpl;
  kinds()[0].make(tmpl / "NETMAIL");
  {
    // The high-water mark at the last message: one number less after the delete, once.
    std::string d = read_file(tmpl / "NETMAIL.sqd");
    d[16] = 3;
    write_file(tmpl / "NETMAIL.sqd", d);
  }
  std::vector<squish::Message> before(3);
  {
    squish::Base b(tmpl / "NETMAIL");
    ASSERT_TRUE(b.open().ok());
    for (std::size_t i = 0; i < 3; ++i) ASSERT_TRUE(b.read(i, before[i]).ok());
  }
  for (std::uint32_t gone : {2u, 3u}) {
    long calls = 0;
    {
      TempDir dir;
      for (const char* e : {".sqd", ".sqi"}) fs::copy_file(tmpl / (std::string("NETMAIL") + e), dir / (std::string("NETMAIL") + e));
      PowerCutDisk clean(dir.path());
      host::UseDisk use(clean);
      ASSERT_TRUE(squish::Base(dir / "NETMAIL").remove(gone, 0).ok());
      calls = clean.calls();
    }
    bool seen_gone = false, seen_there = false;
    for (long n = 1; n <= calls; ++n) {
      TempDir dir;
      for (const char* e : {".sqd", ".sqi"}) fs::copy_file(tmpl / (std::string("NETMAIL") + e), dir / (std::string("NETMAIL") + e));
      const std::string path = dir / "NETMAIL";
      {
        PowerCutDisk cut(dir.path(), n);
        host::UseDisk use(cut);
        squish::Base(path).remove(gone, 0);
        cut.reboot();
      }
      const std::string at = "delete " + std::to_string(gone) + ", cut at call " + std::to_string(n);
      // As a tosser or editor reads it, by the count and the index: each
      // counted record on a message frame of its UMSGID.
      {
        const std::string d = read_file(path + ".sqd"), x = read_file(path + ".sqi");
        for (std::uint32_t k = 0; k < base_check::u32(d, 4); ++k) {
          const std::uint32_t ofs = base_check::u32(x, 12 * k);
          EXPECT_EQ(base_check::u16(d, ofs + 24), 0u) << at << ": record " << k + 1 << " on a free frame";
          EXPECT_EQ(base_check::u32(d, ofs + 28 + 214), base_check::u32(x, 12 * k + 4)) << at;
        }
      }
      squish::Base b(path);
      ASSERT_TRUE(b.open().ok()) << at << ": " << b.open().text();
      std::vector<std::uint32_t> ids;
      for (std::size_t i = 0; i < b.size(); ++i) {
        squish::Message m;
        ASSERT_TRUE(b.read(i, m).ok()) << at;
        const squish::Message& was = before[m.umsgid - 1];
        EXPECT_EQ(m.text, was.text) << at;
        EXPECT_EQ(m.subject, was.subject) << at;
        EXPECT_EQ(m.attributes, was.attributes) << at;
        ids.push_back(m.umsgid);
      }
      std::vector<std::uint32_t> others = {1, 2, 3};
      others.erase(others.begin() + (gone - 1));
      if (ids == std::vector<std::uint32_t>{1, 2, 3}) seen_there = true;
      else if (ids == others) seen_gone = true;
      else ADD_FAILURE() << at << ": " << ids.size() << " messages";
      // The replayed delete: done now, or found gone.
      const base::Status again = b.remove(gone, 0);
      EXPECT_TRUE(again.ok() || again.outcome == base::Outcome::Gone) << at << ": " << again.text();
      EXPECT_EQ(squish_check::check(path), "") << at;
      // The index is cut to its two records, or (cut at that last step) keeps
      // one past the count that no reader counts and the next append overwrites.
      EXPECT_TRUE(fs::file_size(path + ".sqi") == 24u || fs::file_size(path + ".sqi") == 36u) << at;
      EXPECT_EQ(b.size(), 2u) << at;
      EXPECT_EQ(base_check::u32(read_file(path + ".sqd"), 16), 2u) << at;
    }
    EXPECT_TRUE(seen_there);
    EXPECT_TRUE(seen_gone);
  }
}

// A sync of the stated order of writes, left out, lets a cut leave a base
// that points to what never reached the disk. (This disk keeps a file whole
// at each sync, so a sync followed by another of the same file, as the
// Squish frame's before its header's, cannot be seen missing here.)
TEST(MessageBaseCut, TheSyncsOfTheOrderAreNeeded) {
  const std::vector<std::pair<const char*, const char*>> needed = {
      {"Squish", "a new index record before the header counts it"},
      {"JAM", "a message's text before its header points to it"},
      {"JAM", "a message's header before the index points to it"},
  };
  for (const Kind& k : kinds())
    for (const auto& [kind, why] : needed)
      if (std::string(kind) == k.name) {
        EXPECT_NE(sweep(k, k.append, why), "") << kind << ": " << why;
      }
}

}  // namespace
