// SPDX-License-Identifier: GPL-2.0-or-later
// tarnel in message mode on a board whose netmail is a JAM or a Squish base:
// the report goes into the base as a local netmail that our reader, the
// structural checks and (for JAM, where node is there) the outside reader
// read back, with the text of the *.msg report; a base held, broken or
// missing is named and left as it was.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "common/address.h"
#include "common/jam_base.h"
#include "common/squish_base.h"
#include "jam_check.h"
#include "message_base_support.h"
#include "program_output.h"
#include "squish_check.h"
#include "test_support.h"

namespace {

bool holds(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::size_t count_of(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// What a test needs of one kind of base.
struct Kind {
  const char* name;  // as the Netmail line gives it
  std::vector<const char*> exts;
  const char* lock_ext;
  std::function<std::string(const std::string& path)> check;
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

const Kind kJam{"JAM",
                {".jhr", ".jdt", ".jdx", ".jlr"},
                ".jhr",
                [](const std::string& p) { return jam_check::check(p); },
                read_every<jam::Base, jam::Message>,
                [](const std::string& p) { return jam::Base::create(p, 1798000000); },
                [](const std::string& p, const BaseMessage& m) { return jam::Base(p).append(m, 0); }};
const Kind kSquish{"Squish",
                   {".sqd", ".sqi"},
                   ".sqd",
                   [](const std::string& p) { return squish_check::check(p); },
                   read_every<squish::Base, squish::Message>,
                   [](const std::string& p) { return squish::Base::create(p); },
                   [](const std::string& p, const BaseMessage& m) { return squish::Base(p).append(m, 0); }};
const Kind* const kKinds[] = {&kJam, &kSquish};

// A Linux-native board with one area holding two placeholders; tarnel.cfg
// keeps its netmail in a base of `kind`, msg.cfg in a *.msg directory.
struct BaseBoard {
  TempDir t;
  const Kind& kind;
  explicit BaseBoard(const Kind& k, const std::string& address = "2:2454/100.3", const std::string& extra = "")
      : kind(k) {
    const std::string rest = "Address " + address + "\nSysop   Sam Sysop\nOutFile " + t / "reports/undesc.txt\n" +
                             "AdoptComment No description\nPassword SECRET\nArea 1   " + t / "files/utils" +
                             "  Utilities\n" + extra;
    write_file(t / "tarnel.cfg", dos("Netmail " + t / "msg/NETMAIL" + " " + k.name + "\n" + rest));
    write_file(t / "msg.cfg", dos("Netmail " + t / "netmail\n" + rest));
    make_dirs(t / "msg");
    make_dirs(t / "netmail");
    make_dirs(t / "reports");
    write_file(t / "files/utils/files.bbs", dos("NEWUTIL.ZIP  No description\nOLD.ZIP      A real one\n"
                                                "OTHER.ZIP    No description\n"));
    for (const char* f : {"NEWUTIL.ZIP", "OLD.ZIP", "OTHER.ZIP"}) write_file(t / ("files/utils/" + std::string(f)), "x");
  }
  std::string base() const { return t / "msg/NETMAIL"; }
  std::vector<std::string> files() const {
    std::vector<std::string> out;
    for (const char* e : kind.exts) out.push_back(base() + e);
    return out;
  }
  RunResult run(const std::string& config = "tarnel.cfg", const std::map<std::string, std::string>& more = {}) {
    std::map<std::string, std::string> env{{"FD", ""}, {"RA", t.path()}, {"TZ", "UTC"}, {"TARNEL_LOCK_WAIT", "1"}};
    for (const auto& [k, v] : more) env[k] = v;
    RunResult r = run_program(TARNEL_BIN, {"-O", "--config=" + config}, t.path(), env);
    r.out = without_banner(r.out, Program::Tarnel);
    return r;
  }
  // The text of the report as the *.msg report carries it, in a base's CR line ends.
  std::string msg_report_text() {
    RunResult r = run("msg.cfg");
    EXPECT_EQ(r.code, 1) << r.out;
    std::string msg;  // the one message there, whatever its number
    for (const auto& e : std::filesystem::directory_iterator(t / "netmail")) msg = read_file(e.path());
    std::string text;
    std::size_t at = 190;
    while (at < msg.size()) {
      std::size_t end = msg.find("\r\n", at);
      if (end == std::string::npos) end = msg.size();
      if (msg[at] != '\x01') text += msg.substr(at, end - at) + "\r";
      at = end + 2;
    }
    return text;
  }
};

std::string serial_hex_of(const BaseMessage& m) {
  for (const std::string& k : m.kludges)
    if (k.starts_with("MSGID: ")) return k.substr(k.find_last_of(' ') + 1);
  return "";
}

TEST(ReportBase, TheReportGoesInAsALocalNetmailAndReadsBack) {
  for (const Kind* k : kKinds)
    for (const std::string address : {"2:2454/100.3", "2:2454/100"}) {
      const std::string what = std::string(k->name) + " " + address;
      BaseBoard b(*k, address, "Charset UTF-8\n");
      const std::string want_text = b.msg_report_text();
      ASSERT_TRUE(k->create(b.base()).ok());
      const std::uint32_t before = static_cast<std::uint32_t>(std::time(nullptr));
      RunResult r = b.run();
      const std::uint32_t after = static_cast<std::uint32_t>(std::time(nullptr));
      ASSERT_EQ(r.code, 1) << what << r.out;
      EXPECT_TRUE(holds(r.out, "\nWriting the report into the message base " + b.base() + "\nWriting message 1"))
          << what << r.out;
      EXPECT_FALSE(file_exists(b.t / "reports/undesc.txt")) << what;  // sent: deleted as after a *.msg
      EXPECT_EQ(k->check(b.base()), "") << what;
      std::vector<BaseMessage> got;
      ASSERT_TRUE(k->read_all(b.base(), got).ok()) << what;
      ASSERT_EQ(got.size(), 1u) << what;
      const BaseMessage& m = got[0];
      const Address own = *parse_address(address);
      EXPECT_EQ(m.from, "Tarnel") << what;
      EXPECT_EQ(m.to, "Sam Sysop") << what;
      EXPECT_EQ(m.subject, "Your Report about undescripted files") << what;
      EXPECT_EQ(m.orig, own) << what;
      EXPECT_EQ(m.dest, own) << what;
      EXPECT_TRUE(m.is_private && m.local && !m.received) << what;
      // TZ=UTC: local time is the calendar time; Squish keeps it in DOS words, to two seconds.
      EXPECT_GE(m.written, before - (k == &kSquish ? 2 : 0)) << what;
      EXPECT_LE(m.written, after) << what;
      EXPECT_EQ(m.text, want_text) << what;
      const std::string serial = serial_hex_of(m);
      const std::vector<std::string> kludges = {"MSGID: " + address + " " + serial, "PID: tarnel 1.20", "CHRS: UTF-8 4"};
      EXPECT_EQ(m.kludges, kludges) << what;
      const unsigned long value = std::stoul(serial, nullptr, 16);
      EXPECT_GE(value, before) << what;
      EXPECT_LE(value, after) << what;

      // The next report is the next message, with a serial of its own.
      write_file(b.t / "files/utils/LATE.ZIP", "x");
      ASSERT_EQ(b.run().code, 1) << what;
      ASSERT_TRUE(k->read_all(b.base(), got).ok()) << what;
      ASSERT_EQ(got.size(), 2u) << what;
      EXPECT_GT(std::stoul(serial_hex_of(got[1]), nullptr, 16), value) << what;
      EXPECT_EQ(got[0].text, want_text) << what;
      EXPECT_EQ(k->check(b.base()), "") << what;
    }
}

// JAM keeps addresses, MSGID, PID and subject in their subfields and any
// other control line in an FTSKLUDGE subfield; TOPT and FMPT are not written,
// the addresses carry the point.
TEST(ReportBase, JamKeepsTheControlLinesInTheirSubfields) {
  BaseBoard b(kJam, "2:2454/100.3", "Charset CP866\n");
  ASSERT_EQ(b.run().code, 1);
  jam::Base base(b.base());
  ASSERT_TRUE(base.open().ok());
  jam::Message m;
  ASSERT_TRUE(base.read(0, m).ok());
  EXPECT_EQ(m.attributes, jam::kLocal | jam::kPrivate | jam::kTypeNet);
  EXPECT_EQ(m.number, 1u);
  EXPECT_EQ(base.active(), 1u);
  std::vector<std::pair<std::uint16_t, std::string>> subfields;
  for (const jam::Subfield& s : m.subfields) subfields.emplace_back(s.id, s.data);
  const std::vector<std::pair<std::uint16_t, std::string>> want = {
      {jam::kOAddress, "2:2454/100.3"},
      {jam::kDAddress, "2:2454/100.3"},
      {jam::kSenderName, "Tarnel"},
      {jam::kReceiverName, "Sam Sysop"},
      {jam::kSubject, "Your Report about undescripted files"},
      {jam::kMsgId, "2:2454/100.3 " + serial_hex_of(m)},
      {jam::kPid, "tarnel 1.20"},
      {jam::kFtsKludge, "CHRS: CP866 2"},
  };
  EXPECT_EQ(subfields, want);
}

// Squish holds the addresses in the message header and the control lines
// in its control block, each behind its 0x01.
TEST(ReportBase, SquishKeepsTheControlLinesInItsControlBlock) {
  BaseBoard b(kSquish, "2:2454/100.3");
  ASSERT_EQ(b.run().code, 1);
  const std::string sqd = read_file(b.base() + ".sqd");
  ASSERT_GT(sqd.size(), 256u + 28 + 238);
  const std::size_t frame = 256, header = frame + 28;
  const std::uint32_t clen = squish_check::u32(sqd, frame + 20);
  const std::string control = sqd.substr(header + 238, clen);
  squish::Base base(b.base());
  ASSERT_TRUE(base.open().ok());
  squish::Message m;
  ASSERT_TRUE(base.read(0, m).ok());
  EXPECT_EQ(control, "\x01MSGID: 2:2454/100.3 " + serial_hex_of(m) + "\x01PID: tarnel 1.20");
  EXPECT_EQ(squish_check::u32(sqd, header) & (squish::kPrivate | squish::kLocal | squish::kReceived),
            squish::kPrivate | squish::kLocal);
  for (std::size_t at : {header + 148, header + 156})  // orig, dest: zone, net, node, point
    EXPECT_EQ(sqd.substr(at, 8), std::string("\x02\x00\x96\x09\x64\x00\x03\x00", 8)) << at;
}

// A base that is not there yet is made as the tossers make one (for JAM
// with its empty lastread file, without which CrashMail takes a base for
// new); its first message is number 1. A base whose directory is missing
// is not made.
TEST(ReportBase, AMissingBaseIsMadeInItsDirectory) {
  for (const Kind* k : kKinds) {
    BaseBoard b(*k);
    RunResult r = b.run();
    ASSERT_EQ(r.code, 1) << k->name << r.out;
    EXPECT_TRUE(holds(r.out, "\nWriting the report into the message base " + b.base() + "\nCreating the message base " +
                                 b.base() + "\nWriting message 1"))
        << k->name << r.out;
    for (const std::string& f : b.files()) EXPECT_TRUE(file_exists(f)) << f;
    if (k == &kJam) {
      EXPECT_EQ(read_file(b.base() + ".jlr"), "");
    }
    EXPECT_EQ(k->check(b.base()), "") << k->name;
    std::vector<BaseMessage> got;
    ASSERT_TRUE(k->read_all(b.base(), got).ok());
    EXPECT_EQ(got.size(), 1u) << k->name;
    EXPECT_TRUE(std::filesystem::is_empty(b.t / "netmail")) << k->name;
  }
  for (const Kind* k : kKinds) {
    BaseBoard b(*k);
    std::filesystem::remove_all(b.t / "msg");
    RunResult r = b.run();
    EXPECT_EQ(r.code, 2) << k->name << r.out;
    EXPECT_TRUE(holds(r.out, "\nThe message base " + b.base() + " is not there - " + b.base())) << k->name << r.out;
    EXPECT_FALSE(file_exists(b.t / "msg")) << k->name;
    EXPECT_TRUE(file_exists(b.t / "reports/undesc.txt")) << k->name;  // kept for the next run
  }
}

// The *.msg directory's rules (never number 1, the name's case) are not a
// base's: the report takes the number after the base's last message.
TEST(ReportBase, TheReportTakesTheNumberAfterTheBasesLast) {
  for (const Kind* k : kKinds) {
    BaseBoard b(*k);
    ASSERT_TRUE(k->create(b.base()).ok());
    for (std::uint32_t s = 1; s <= 3; ++s) ASSERT_TRUE(k->append(b.base(), report_netmail("Someone", "old\r", s)).ok());
    RunResult r = b.run();
    ASSERT_EQ(r.code, 1) << r.out;
    EXPECT_TRUE(holds(r.out, "\nWriting message 4")) << k->name << r.out;
    std::vector<BaseMessage> got;
    ASSERT_TRUE(k->read_all(b.base(), got).ok());
    ASSERT_EQ(got.size(), 4u);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(got[i].text, "old\r") << k->name;
    EXPECT_EQ(got[3].from, "Tarnel");
  }
}

// A base that another program holds: waited for once, then left alone; the
// report stays for the next run.
TEST(ReportBase, AHeldBaseIsWaitedForAndLeftAlone) {
  for (const Kind* k : kKinds) {
    BaseBoard b(*k);
    ASSERT_TRUE(k->create(b.base()).ok());
    const auto before = bytes_of(b.files());
    HeldLock held(b.base() + k->lock_ext);
    ASSERT_TRUE(held.held());
    RunResult r = b.run();
    EXPECT_EQ(r.code, 2) << k->name << r.out;
    EXPECT_EQ(count_of(r.out, "\nWaiting up to 1 seconds for the message base " + b.base()), 1u) << k->name << r.out;
    EXPECT_TRUE(holds(r.out, "\nThe message base " + b.base() + " is in use - try later")) << k->name << r.out;
    EXPECT_EQ(bytes_of(b.files()), before) << k->name;
    EXPECT_TRUE(file_exists(b.t / "reports/undesc.txt")) << k->name;
  }
}

void put32(std::string& s, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>(v >> (8 * i));
}

// Each kind of broken base: named with its file and why, exit code 2, and
// not a byte of it changed.
TEST(ReportBase, ABrokenBaseIsNamedAndLeftAsItIs) {
  struct Case {
    const Kind* kind;
    const char* what;
    const char* ext;  // the file that is spoilt
    std::function<void(std::string& bytes)> spoil;
    const char* reason;  // the file named and why
  };
  auto jam_header = [](const std::string& jdx_path, std::size_t i) {
    return jam_check::u32(read_file(jdx_path), 8 * i + 4);
  };
  std::string jdx;  // set per case below, for the header offsets
  const Case cases[] = {
      {&kJam, "truncated", ".jhr", [](std::string& s) { s.resize(500); }, ".jhr: shorter than a JAM base header"},
      {&kJam, "foreign", ".jhr", [](std::string& s) { s[0] = 'X'; }, ".jhr: not a JAM base (no signature)"},
      {&kJam, "index past the end", ".jdx", [](std::string& s) { put32(s, 12, 0x00100000); },
       ".jdx: an index record points past the end of the headers"},
      {&kJam, "header larger than the file", ".jhr",
       [&](std::string& s) { put32(s, jam_header(jdx, 1) + 8, 0x00FFFFFF); }, "is larger than the file"},
      {&kJam, "text beyond the .jdt", ".jhr", [&](std::string& s) { put32(s, jam_header(jdx, 1) + 64, 0xFFFF); },
       ".jdt: the text of the header at"},
      {&kSquish, "truncated", ".sqd", [](std::string& s) { s.resize(100); }, ".sqd: shorter than a Squish header"},
      {&kSquish, "foreign", ".sqd", [](std::string& s) { put32(s, 0, 0x4d4a); },
       ".sqd: not a Squish base (wrong header length)"},
      {&kSquish, "chain that loops", ".sqd", [](std::string& s) { put32(s, 256 + 4, 256); },
       ".sqi: message 2 is not where the frame chain has it"},
      {&kSquish, "cross-linked", ".sqd",
       [](std::string& s) { put32(s, squish_check::u32(s, 108) + 8, squish_check::u32(s, 108)); },
       ".sqd: its message chain is cross-linked"},
      {&kSquish, "index past the end", ".sqi", [](std::string& s) { put32(s, 12, 0x7FFFFFF0); },
       ".sqi: message 2 points past the end of the frames"},
      {&kSquish, "header larger than the file", ".sqd", [](std::string& s) { put32(s, 120, 0x00FFFFFF); },
       ".sqd: its header says the frames end past the end of the file"},
  };
  for (const Case& c : cases) {
    const std::string what = std::string(c.kind->name) + " " + c.what;
    BaseBoard b(*c.kind);
    ASSERT_TRUE(c.kind->create(b.base()).ok());
    for (std::uint32_t s = 1; s <= 2; ++s)
      ASSERT_TRUE(c.kind->append(b.base(), report_netmail("Someone", "old text\r", s)).ok());
    jdx = b.base() + ".jdx";
    std::string bytes = read_file(b.base() + c.ext);
    c.spoil(bytes);
    write_file(b.base() + c.ext, bytes);
    const auto before = bytes_of(b.files());
    RunResult r = b.run();
    EXPECT_EQ(r.code, 2) << what << r.out;
    EXPECT_TRUE(holds(r.out, "\nThe message base " + b.base() + " is broken - " + b.base())) << what << r.out;
    EXPECT_TRUE(holds(r.out, c.reason)) << what << r.out;
    EXPECT_TRUE(holds(r.out, "; nothing in it was changed")) << what << r.out;
    EXPECT_EQ(bytes_of(b.files()), before) << what;
    EXPECT_TRUE(file_exists(b.t / "reports/undesc.txt")) << what;
  }
}

// The outside JAM reader reads tarnel's report: header, subfields, text.
TEST(ReportBase, TheOutsideJamReaderReadsTheReport) {
  const std::string reader = std::string(TEST_DATA_DIR) + "/../jam_reader";
  if (access("/usr/bin/node", X_OK) != 0) GTEST_SKIP() << "node is not installed";
  if (!file_exists(reader + "/node_modules/fidonet-jam/fidonet-jam.js"))
    GTEST_SKIP() << "fidonet-jam is not installed (npm install in tests/jam_reader)";
  // In UTF-8, which the reader gives unchanged (it decodes the text by its CHRS).
  BaseBoard b(kJam, "2:2454/100.3", "Charset UTF-8\n");
  std::string text = b.msg_report_text();
  ASSERT_EQ(b.run().code, 1);
  std::vector<BaseMessage> got;
  ASSERT_TRUE(kJam.read_all(b.base(), got).ok());
  ASSERT_EQ(got.size(), 1u);
  const std::string serial = serial_hex_of(got[0]);
  auto esc = [](std::string s) {
    std::string out;
    for (char c : s) out += c == '\\' ? "\\\\" : c == '\r' || c == '\n' ? "\\n" : std::string(1, c);
    return out;
  };
  const std::string want = "active=1 size=1\n"
                           "message 1 number=1 attr=2000005\n"
                           "from=Tarnel to=Sam Sysop subj=Your Report about undescripted files\n"
                           "orig=2:2454/100.3 dest=2:2454/100.3 msgid=2:2454/100.3 " + serial +
                           " pid=tarnel 1.20 reply=- parent=-\n"
                           "kludge=CHRS: UTF-8 4\n"
                           "tocrc=ok msgidcrc=ok\n"
                           "replies=\n"
                           "text=" + esc(text) + "\n";
  RunResult r = run_program("/usr/bin/node", {reader + "/read_base.js", b.base()}, b.t.path());
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out, want);
}

}  // namespace

namespace {

// A DOS board names its base by a DOS path: its directories are found
// ignoring case, and the base's files keep the tossers' lower-case
// extensions. Files named in capitals (NETMAIL.JHR) are not passed by for a
// new base beside them: the run is refused and nothing is written.
TEST(ReportBase, ADosPathFindsTheBaseOrRefusesOneNamedInCapitals) {
  for (const Kind* k : kKinds) {
    for (bool capitals : {false, true}) {
      BaseBoard b(*k);
      write_file(b.t / "tarnel.cfg",
                 dos("Netmail C:\\MSG\\NETMAIL " + std::string(k->name) + "\nAddress 2:2454/100\nSysop Sam Sysop\n" +
                     "OutFile " + b.t / "reports/undesc.txt\nAdoptComment No description\nArea 1 " +
                     b.t / "files/utils\n"));
      ASSERT_TRUE(k->create(b.base()).ok());
      std::vector<std::string> names;
      for (const std::string& f : b.files()) {
        std::string upper = f.substr(0, f.size() - 4);
        for (char c : f.substr(f.size() - 4)) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (capitals) std::filesystem::rename(f, upper);
        names.push_back(capitals ? upper : f);
      }
      const auto before = bytes_of(names);
      RunResult r = b.run("tarnel.cfg", {{"TARNEL_DRIVE_C", b.t.path()}});
      const std::string what = std::string(k->name) + (capitals ? " in capitals" : "");
      if (capitals) {
        EXPECT_EQ(r.code, 2) << what << r.out;
        EXPECT_TRUE(holds(r.out, " is broken - " + names[0] + ": its files are not named with " + k->lock_ext)) << what << r.out;
        EXPECT_EQ(bytes_of(names), before) << what;
        for (const std::string& f : b.files()) EXPECT_FALSE(file_exists(f)) << f;
      } else {
        EXPECT_EQ(r.code, 1) << what << r.out;
        std::vector<BaseMessage> got;
        ASSERT_TRUE(k->read_all(b.base(), got).ok()) << what;
        EXPECT_EQ(got.size(), 1u) << what;
      }
    }
  }
}

}  // namespace
