// SPDX-License-Identifier: GPL-2.0-or-later
// tarnel's run into a JAM or Squish base against power cuts: for every call
// of the disk seam in the run, the power goes there and only what was synced
// comes back. The base must then read whole (by our reader and by the
// structural checks), hold every message it held, and the next run must
// write one whole report into it. tarnel keeps no journal: the order of the
// base's own writes (data, index, header; in Squish the previous frame's
// forward link last) is what makes this hold.
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "captured_console.h"
#include "common/console.h"
#include "common/fatal.h"
#include "common/jam_base.h"
#include "common/squish_base.h"
#include "host/disk.h"
#include "jam_check.h"
#include "message_base_support.h"
#include "power_cut_disk.h"
#include "squish_check.h"
#include "tarnel/driver.h"
#include "test_support.h"

namespace {

struct Kind {
  const char* name;
  const char* header_ext;  // the file whose signature makes the others a base
  std::function<std::string(const std::string& path, bool after_cut)> check;
  std::function<base::Status(const std::string& path, std::vector<BaseMessage>& out)> read_all;
  std::function<base::Status(const std::string& path)> create;
  std::function<base::Status(const std::string& path, const BaseMessage& m)> append;
};

template <class B, class M>
base::Status read_every(const std::string& path, std::vector<BaseMessage>& out) {
  B b(path);
  base::Status s = b.open();
  out.clear();
  for (std::size_t i = 0; s.ok() && i < b.size(); ++i) {
    M m;
    if ((s = b.read(i, m)).ok()) out.push_back(m);
  }
  return s;
}

const Kind kKinds[] = {
    {"JAM", ".jhr", [](const std::string& p, bool cut) { return jam_check::check(p, cut); },
     read_every<jam::Base, jam::Message>, [](const std::string& p) { return jam::Base::create(p, 1798000000); },
     [](const std::string& p, const BaseMessage& m) { return jam::Base(p).append(m, 0); }},
    {"Squish", ".sqd", [](const std::string& p, bool cut) { return squish_check::check(p, cut); },
     read_every<squish::Base, squish::Message>, [](const std::string& p) { return squish::Base::create(p); },
     [](const std::string& p, const BaseMessage& m) { return squish::Base(p).append(m, 0); }},
};

// A board with one area of two placeholders; its netmail a base of `kind`,
// holding two messages of others (or, with `fresh`, not there yet).
void make_board(const TempDir& t, const Kind& kind, bool fresh) {
  std::filesystem::remove_all(t / "board");
  const std::string d = t / "board";
  write_file(d + "/tarnel.cfg", dos("Netmail " + d + "/msg/NETMAIL " + kind.name + "\nAddress 2:2454/100.3\n" +
                                    "Sysop Sam Sysop\nOutFile " + d + "/reports/undesc.txt\n" +
                                    "AdoptComment No description\nArea 1 " + d + "/files\n"));
  make_dirs(d + "/msg");
  make_dirs(d + "/reports");
  write_file(d + "/files/files.bbs", dos("NEWUTIL.ZIP  No description\nOTHER.ZIP    No description\n"));
  write_file(d + "/files/NEWUTIL.ZIP", "x");
  write_file(d + "/files/OTHER.ZIP", "x");
  if (fresh) return;
  ASSERT_TRUE(kind.create(d + "/msg/NETMAIL").ok());
  for (std::uint32_t s = 1; s <= 2; ++s)
    ASSERT_TRUE(kind.append(d + "/msg/NETMAIL", report_netmail("Someone", "earlier\r", s)).ok());
}

int run_tarnel_on(const TempDir& t, host::Disk& disk) {
  host::UseDisk use(disk);
  CapturedConsole console;
  ScopedEnv wait("TARNEL_LOCK_WAIT", "0");
  ScopedCwd cwd(t / "board");
  std::vector<std::string> args = {"tarnel", "-O", "--config=tarnel.cfg"};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  try {
    return run_tarnel(int(argv.size()), argv.data(), std::time(nullptr));
  } catch (const Fatal& f) {
    say(f.text);  // as main prints it
    return 2;
  }
}

struct Sweep {
  long calls = 0;
  std::string first_fault;  // "" when every cut was survived
};

Sweep sweep(const Kind& kind, bool fresh, const std::string& left_out = "") {
  Sweep out;
  TempDir t;
  const std::string base = t / "board/msg/NETMAIL";
  make_board(t, kind, fresh);
  std::string report;
  {
    PowerCutDisk clean(t.path());
    if (run_tarnel_on(t, clean) != 1) return {0, "the run fails without a cut"};
    out.calls = clean.calls();
    std::vector<BaseMessage> all;
    if (!kind.read_all(base, all).ok() || all.empty()) return {out.calls, "no report without a cut"};
    report = all.back().text;
  }
  const std::size_t earlier = fresh ? 0 : 2;
  for (long n = 1; n <= out.calls; ++n) {
    make_board(t, kind, fresh);
    {
      PowerCutDisk cut(t.path(), n);
      cut.leave_out_sync(left_out);
      run_tarnel_on(t, cut);
      cut.reboot();
    }
    const std::string at = "cut at call " + std::to_string(n) + " of " + std::to_string(out.calls) + ": ";
    auto fault = [&](const std::string& what) {
      if (out.first_fault.empty()) out.first_fault = at + what;
    };
    std::vector<BaseMessage> after_cut;
    const bool made = !read_file(base + kind.header_ext).empty();
    if (made) {
      if (std::string e = kind.check(base, true); !e.empty()) fault("check: " + e);
      if (base::Status s = kind.read_all(base, after_cut); !s.ok()) fault("read: " + s.text());
      if (after_cut.size() < earlier) fault("messages lost");
      for (std::size_t i = 0; i < earlier && i < after_cut.size(); ++i)
        if (after_cut[i].text != "earlier\r") fault("message " + std::to_string(i + 1) + " changed");
    }
    PowerCutDisk next(t.path());
    if (run_tarnel_on(t, next) != 1) fault("the next run fails");
    std::vector<BaseMessage> all;
    if (std::string e = kind.check(base, false); !e.empty()) fault("after the next run: check: " + e);
    if (base::Status s = kind.read_all(base, all); !s.ok()) fault("after the next run: read: " + s.text());
    if (all.size() != after_cut.size() + 1) fault("the next run did not add one message");
    if (!all.empty() && (all.back().from != "Tarnel" || all.back().text != report))
      fault("the next run's report is not whole");
    if (!out.first_fault.empty()) return out;
  }
  return out;
}

TEST(ReportBaseCut, ARunIntoABaseSurvivesACutAtEveryCall) {
  for (const Kind& k : kKinds)
    for (bool fresh : {false, true}) {
      Sweep s = sweep(k, fresh);
      EXPECT_EQ(s.first_fault, "") << k.name << (fresh ? " (made in the run)" : "");
      // The report file, the run lock and the base's own writes: many calls.
      EXPECT_GE(s.calls, 10) << k.name;
    }
}

// The sweep sees what a sync of the base's order guards: left out, a cut
// leaves an index that points to a header never written.
TEST(ReportBaseCut, TheSweepSeesASyncLeftOut) {
  EXPECT_NE(sweep(kKinds[0], false, "a message's header before the index points to it").first_fault, "");
  EXPECT_NE(sweep(kKinds[1], false, "a new index record before the header counts it").first_fault, "");
}

}  // namespace
