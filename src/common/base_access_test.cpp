// SPDX-License-Identifier: GPL-2.0-or-later
#include "common/base_access.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "captured_console.h"
#include "common/fatal.h"
#include "common/jam_base.h"
#include "common/squish_base.h"
#include "message_base_support.h"
#include "test_support.h"

namespace {

using base::Outcome;

// Checks how a change of a message base is retried while the base is held, and which console line
// a status turns into. Two tests script the change with lambdas that return prepared statuses, so
// the number of calls and their waits can be compared exactly. Another locks real JAM and Squish
// files and lets a true append run into the lock. TARNEL_LOCK_WAIT is set before the change runs,
// because the wait allowed is asked for only after a first InUse.
std::size_t count_of(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST(BaseAccess, TriesAtOnceThenWaitsOnceSayingSo) {
  ScopedEnv wait("TARNEL_LOCK_WAIT", "3");
  struct Case {
    std::vector<Outcome> answers;  // of the calls in turn
    std::vector<int> waits;        // the waits the calls were given
    Outcome result;
    bool said;
  } cases[] = {
      {{Outcome::Ok}, {0}, Outcome::Ok, false},
      {{Outcome::Broken}, {0}, Outcome::Broken, false},
      {{Outcome::InUse, Outcome::Ok}, {0, 3}, Outcome::Ok, true},
      {{Outcome::InUse, Outcome::InUse}, {0, 3}, Outcome::InUse, true},
  };
  for (const Case& c : cases) {
    // A console per case keeps the count below from including a wait line said in an earlier case.
    CapturedConsole console;
    std::vector<int> waits;
    base::Status s = change_base_waiting("/srv/msg/NETMAIL", [&](int seconds) {
      waits.push_back(seconds);
      // The call just recorded picks its own answer: the second call finds two waits and takes
      // answers[1]. A row therefore needs as many answers as it expects calls.
      return base::fail(c.answers[waits.size() - 1], "/srv/msg/NETMAIL.jhr", "why");
    });
    EXPECT_EQ(s.outcome, c.result);
    EXPECT_EQ(waits, c.waits);
    EXPECT_EQ(count_of(console.out(), "\nWaiting up to 3 seconds for the message base /srv/msg/NETMAIL"),
              c.said ? 1u : 0u);
  }
}

TEST(BaseAccess, NoWaitAllowedSaysSoAndTriesNoMore) {
  ScopedEnv wait("TARNEL_LOCK_WAIT", "0");
  CapturedConsole console;
  int calls = 0;
  base::Status s = change_base_waiting("B", [&](int) {
    ++calls;
    return base::fail(Outcome::InUse, "B.sqd", "held");
  });
  EXPECT_EQ(s.outcome, Outcome::InUse);
  EXPECT_EQ(calls, 1);
  // The whole output is compared: the wait line is said even for 0 seconds, and nothing follows
  // it.
  EXPECT_EQ(console.out(), "\nWaiting up to 0 seconds for the message base B");
}

// A base that another program holds, per kind: the wait is said once, the
// base stays as it was, and the run is refused with the in-use line.
TEST(BaseAccess, ABaseHeldByAnotherProgramIsWaitedForAndLeftAlone) {
  ScopedEnv wait("TARNEL_LOCK_WAIT", "1");
  // lock_ext names the file whose lock stops that kind's append; exts lists the files that must
  // keep their bytes.
  struct Kind {
    const char* name;
    const char* lock_ext;
    std::vector<const char*> exts;
    std::function<bool(const std::string&)> create;
    std::function<base::Status(const std::string&, int)> append;
  } kinds[] = {
      {"JAM", ".jhr", {".jhr", ".jdt", ".jdx"}, [](const std::string& p) { return jam::Base::create(p, 0).ok(); },
       [](const std::string& p, int w) { return jam::Base(p).append(report_netmail("Sam", "t\r", 1), w); }},
      {"Squish", ".sqd", {".sqd", ".sqi"}, [](const std::string& p) { return squish::Base::create(p).ok(); },
       [](const std::string& p, int w) { return squish::Base(p).append(report_netmail("Sam", "t\r", 1), w); }},
  };
  for (const Kind& k : kinds) {
    TempDir dir;
    const std::string path = dir / "NETMAIL";
    ASSERT_TRUE(k.create(path)) << k.name;
    std::vector<std::string> files;
    for (const char* e : k.exts) files.push_back(path + e);
    const auto before = bytes_of(files);
    // Taken only after the base is created and its bytes are read, so that the lock meets nothing
    // but the append.
    HeldLock held(path + k.lock_ext);
    ASSERT_TRUE(held.held()) << k.name;
    CapturedConsole console;
    // The append runs twice, with wait 0 and then 1, and meets the lock both times.
    base::Status s = change_base_waiting(path, [&](int w) { return k.append(path, w); });
    ASSERT_EQ(s.outcome, Outcome::InUse) << k.name;
    EXPECT_EQ(count_of(console.out(), "\nWaiting up to 1 seconds for the message base " + path), 1u) << k.name;
    EXPECT_EQ(bytes_of(files), before) << k.name;
    try {
      refuse_base(path, s);
      // Reached only if refuse_base() returns; it has to leave by throwing Fatal.
      ADD_FAILURE() << k.name << ": not refused";
    } catch (const Fatal& f) {
      EXPECT_EQ(f.text, "\nThe message base " + path + " is in use - try later") << k.name;
    }
  }
}

TEST(BaseAccess, EachFailureNamesTheBaseTheFileAndWhy) {
  struct Case {
    Outcome outcome;
    std::string line;
  } cases[] = {
      {Outcome::Ok, ""},
      {Outcome::InUse, "\nThe message base /m/NET is in use - try later"},
      {Outcome::Broken, "\nThe message base /m/NET is broken - /m/NET.jdx: why; nothing in it was changed"},
      {Outcome::Missing, "\nThe message base /m/NET is not there - /m/NET.jdx: why"},
      {Outcome::Failed, "\nThe message base /m/NET could not be changed - /m/NET.jdx: why"},
      {Outcome::Gone, "\nThe message base /m/NET no longer holds the message - /m/NET.jdx: why"},
  };
  for (const Case& c : cases) {
    // The Ok row has no path or reason. The InUse row is given both, but its line shows neither.
    base::Status s = c.outcome == Outcome::Ok ? base::ok() : base::fail(c.outcome, "/m/NET.jdx", "why");
    EXPECT_EQ(base_failure_line("/m/NET", s), c.line) << static_cast<int>(c.outcome);
  }
}

}  // namespace
