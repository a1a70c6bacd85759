// SPDX-License-Identifier: GPL-2.0-or-later
#include "common/squish_base.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>

#include "message_base_support.h"
#include "squish_check.h"
#include "test_support.h"

namespace {

using base::Outcome;
using squish_check::u16;
using squish_check::u32;

// The path without an extension, as squish::Base takes it. The read-only tests open the fixture
// here in place; a test that writes works on copy_fixture's copy.
const std::string kFixture = std::string(TEST_DATA_DIR) + "/squish/chainik";

// A copy of the fixture in a temporary directory: the tests never touch the original.
std::string copy_fixture(const TempDir& dir) {
  // These two files are all that squish::Base reads and writes, so the copy needs no others.
  for (const char* ext : {".sqd", ".sqi"})
    std::filesystem::copy_file(kFixture + ext, dir / (std::string("chainik") + ext));
  return dir / "chainik";
}

// Overwrites four bytes in place, low byte first: 0x12345678 goes in as 78 56 34 12. The file must
// already reach at + 4, since the indexing below does not lengthen the string.
void patch32(const std::string& file, std::size_t at, std::uint32_t v) {
  std::string s = read_file(file);
  for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>(v >> (8 * i));
  write_file(file, s);
}

// Reads a fixed-width text field of n bytes and cuts it at the first NUL. A field filled to its
// last byte has no NUL; find then gives npos and all n bytes are kept.
std::string field(const std::string& s, std::size_t at, std::size_t n) {
  std::string f = s.substr(at, n);
  return f.substr(0, f.find('\0'));
}

TEST(SquishFixture, ListsEveryMessageAndPassesTheCheck) {
  TempDir dir;
  std::string path = copy_fixture(dir);
  EXPECT_EQ(squish_check::check(path), "");
  squish::Base b(path);
  // The second open() belongs to the failure message and runs only when the assertion fails.
  ASSERT_TRUE(b.open().ok()) << b.open().text();
  ASSERT_EQ(b.size(), 1834u);
  for (std::size_t i = 0; i < b.size(); ++i) {
    squish::Message m;
    ASSERT_TRUE(b.read(i, m).ok()) << i;
    // The fixture's UMSGIDs run from 1 without a gap, so the message at place i has i + 1. Later
    // tests count on this: UMSGID 918 is at place 917, and the next new one is 1835.
    EXPECT_EQ(m.umsgid, i + 1);
  }
}

// Messages of the fixture against its bytes, read by the published offsets.
TEST(SquishFixture, SampleMatchesTheBytesFieldByField) {
  // The expected values come straight from the file bytes and not through squish::Base, so an
  // error in its parsing cannot hide on both sides of a comparison.
  const std::string d = read_file(kFixture + ".sqd"), x = read_file(kFixture + ".sqi");
  squish::Base b(kFixture);
  ASSERT_TRUE(b.open().ok());
  // The first three places, three from the middle and the last two of the 1834.
  for (std::size_t k : {0u, 1u, 2u, 611u, 917u, 1500u, 1832u, 1833u}) {
    SCOPED_TRACE("message " + std::to_string(k + 1));
    // An index record is 12 bytes: frame offset at 0, UMSGID at 4, name hash at 8. For place 611
    // the record starts at byte 7332.
    const std::uint32_t frame = u32(x, k * 12);
    // The message header follows the 28-byte frame header. In the latter, msg_length is at 16 and
    // the control block's length at 20.
    const std::size_t h = frame + 28;
    const std::uint32_t msg_length = u32(d, frame + 16), clen = u32(d, frame + 20);
    squish::Message m;
    ASSERT_TRUE(b.read(k, m).ok());
    EXPECT_EQ(m.frame, frame);
    EXPECT_EQ(m.umsgid, u32(x, k * 12 + 4));
    EXPECT_EQ(m.attributes, u32(d, h));
    EXPECT_EQ(m.from, field(d, h + 4, 36));
    EXPECT_EQ(m.to, field(d, h + 40, 36));
    EXPECT_EQ(m.subject, field(d, h + 76, 72));
    // Four 16-bit numbers from offset 148, in the order zone, net, node, point: 2:5030/830.57 is
    // stored as 2, 5030, 830, 57.
    EXPECT_EQ(m.orig, (Address{static_cast<std::uint16_t>(u16(d, h + 148)), static_cast<std::uint16_t>(u16(d, h + 150)),
                               static_cast<std::uint16_t>(u16(d, h + 152)), static_cast<std::uint16_t>(u16(d, h + 154))}));
    // Of the destination, just net and node are compared with the bytes here.
    EXPECT_EQ(m.dest.net, u16(d, h + 158));
    EXPECT_EQ(m.dest.node, u16(d, h + 160));
    EXPECT_EQ(m.replyto, u32(d, h + 174));
    // The nine reply slots take 36 bytes from offset 178. The date string at 218 is 20 bytes long
    // and ends the header at 238, where the control block begins.
    EXPECT_EQ(m.replies[0], u32(d, h + 178));
    EXPECT_EQ(base::fts_date(m.written), field(d, h + 218, 20));
    // The control block split at its 0x01 bytes, and the text behind it.
    std::vector<std::string> lines;
    const std::string control = d.substr(h + 238, clen);
    // Each line runs from behind one 0x01 to just before the next, and the last one to the end of
    // the block. A block of 0x01 A 0x01 B gives the lines A and B; bytes before the first 0x01
    // belong to no line.
    for (std::size_t p = control.find('\x01'); p != std::string::npos;) {
      std::size_t q = control.find('\x01', p + 1);
      lines.push_back(control.substr(p + 1, q == std::string::npos ? std::string::npos : q - p - 1));
      // When no further 0x01 was found this is npos, which ends the loop.
      p = q;
    }
    EXPECT_EQ(m.kludges, lines);
    // msg_length counts the message header, the control block and the text together. With
    // msg_length 300 and clen 50 the text is 300 - 238 - 50 = 12 bytes.
    EXPECT_EQ(m.text, d.substr(h + 238 + clen, msg_length - 238 - clen));
  }
}

TEST(SquishFixture, FirstMessageAsItsWriterLeftIt) {
  squish::Base b(kFixture);
  ASSERT_TRUE(b.open().ok());
  squish::Message m;
  ASSERT_TRUE(b.read(0, m).ok());
  EXPECT_EQ(m.from, "Denis Chernayev");
  EXPECT_EQ(m.to, "Kostya Pakhomov");
  // The lines come in their stored order and without the 0x01 that starts each of them in the
  // file.
  EXPECT_EQ(m.kludges, (std::vector<std::string>{"REPLY: 2:4625/46 4f8dc814", "MSGID: 2:5030/830.57@fidonet 4f903477",
                                                 "CHRS: CP866 2", "TID: hpt/w32-mvcdll 1.4.0-sta 16-02-06"}));
  // Carriage returns stay in the text as stored: eleven characters of greeting and two returns
  // make the 13.
  EXPECT_EQ(m.text.substr(0, 13), "Hi, Kostya!\r\r");
  EXPECT_EQ(base::fts_date(m.written), "19 Apr 12  19:51:02");
  EXPECT_EQ(m.orig, (Address{2, 5030, 830, 57}));
}

TEST(SquishFixture, NameHashMatchesEveryIndexRecord) {
  const std::string x = read_file(kFixture + ".sqi");
  squish::Base b(kFixture);
  ASSERT_TRUE(b.open().ok());
  // Steps through places 0, 97, 194 and on to 1746, nineteen messages spread over the base.
  for (std::size_t k = 0; k < b.size(); k += 97) {
    squish::Message m;
    ASSERT_TRUE(b.read(k, m).ok());
    // Hashes the to-name as read() returns it and compares it with the last four bytes of the
    // index record, so name and hash come from different files.
    EXPECT_EQ(squish::name_hash(m.to), u32(x, k * 12 + 8)) << m.to;
  }
}

// Messages our writer writes, read back field by field, in a new base and
// behind the fixture's messages.
struct WriteCase {
  // Shown in a failure to tell which case it was.
  const char* name;
  // Called once for the message to append and again for the one to compare with, so it must give
  // equal fields at every call.
  std::function<BaseMessage()> make;
};

// The order counts: the new-base test appends these one after another and expects case i to get
// UMSGID i + 1. Case 0 is also the one appended behind the fixture's messages.
const std::vector<WriteCase> kWrites = {
    {"report", [] { return report_netmail("Sam Sysop", "Area 12\r\rNEWGAME.ZIP  placeholder\r", 0x25f3c0a1); }},
    {"empty text", [] { return report_netmail("Sam Sysop", "", 7); }},
    {"not a point", [] {
       BaseMessage m = report_netmail("Tarnel", "Reply\r", 8);
       // With point 0 the address is written without a point, as in the MSGID below. This case
       // also sets received, which the others leave to report_netmail.
       m.orig = m.dest = Address{2, 10, 26, 0};
       m.kludges = {"MSGID: 2:10/26 8", "PID: tarnel 1.20"};
       m.received = true;
       return m;
     }},
    {"long names", [] {
       // 35 characters in a 36-byte name field and 71 in the 72-byte subject field are the longest
       // that still leave room for a NUL. The text of 70000 bytes is past 65535, so a length kept
       // in 16 bits would show up as a cut text.
       BaseMessage m = report_netmail(std::string(35, 'N'), "x\r", 9);
       m.from = std::string(35, 'F');
       m.subject = std::string(71, 'S');
       m.text = std::string(70000, 'T');
       return m;
     }},
};

// Compares the fields of BaseMessage. What the base itself gives a message, such as its UMSGID and
// frame, is left to the caller.
void expect_same(const BaseMessage& want, const squish::Message& got) {
  EXPECT_EQ(got.from, want.from);
  EXPECT_EQ(got.to, want.to);
  EXPECT_EQ(got.subject, want.subject);
  EXPECT_EQ(got.orig, want.orig);
  EXPECT_EQ(got.dest, want.dest);
  // An odd second is rounded down: a time of 1001 reads back as 1000.
  EXPECT_EQ(got.written, want.written - want.written % 2);  // DOS times count two seconds
  EXPECT_EQ(got.is_private, want.is_private);
  EXPECT_EQ(got.local, want.local);
  EXPECT_EQ(got.received, want.received);
  EXPECT_EQ(got.kludges, want.kludges);
  EXPECT_EQ(got.text, want.text);
}

TEST(SquishWriter, NewBaseReadsBackAndPassesTheCheck) {
  TempDir dir;
  const std::string path = dir / "NETMAIL";
  ASSERT_TRUE(squish::Base::create(path).ok());
  EXPECT_EQ(squish_check::check(path), "");
  squish::Base b(path);
  for (const auto& c : kWrites) {
    std::uint32_t id = 0;
    // No open() comes before this: a change reads the base for itself once it has the lock. The
    // wait of 0 seconds suits a base nobody else holds.
    ASSERT_TRUE(b.append(c.make(), 0, &id).ok()) << c.name;
    // Checking after each append ties a fault to the case that brought it.
    EXPECT_EQ(squish_check::check(path), "") << c.name;
  }
  ASSERT_TRUE(b.open().ok());
  ASSERT_EQ(b.size(), kWrites.size());
  for (std::size_t i = 0; i < kWrites.size(); ++i) {
    SCOPED_TRACE(kWrites[i].name);
    squish::Message m;
    ASSERT_TRUE(b.read(i, m).ok());
    expect_same(kWrites[i].make(), m);
    EXPECT_EQ(m.umsgid, i + 1);
    // Keeps the low 16 bits, since the stored attributes can also carry kUidValid, 0x20000, above
    // them.
    const std::uint32_t fts = m.attributes & 0xFFFF;
    // Private and local give 0x101; with received it is 0x105. Equality means that no other bit of
    // the low 16 may be set.
    EXPECT_EQ(fts, (squish::kPrivate | squish::kLocal | (m.received ? squish::kReceived : 0)));
  }
  EXPECT_FALSE(file_exists(path + ".sql"));
  EXPECT_EQ(squish::Base::create(path).outcome, Outcome::Broken);  // never over a base that is there
}

TEST(SquishWriter, AppendsBehindAnotherWritersMessages) {
  TempDir dir;
  const std::string path = copy_fixture(dir);
  const std::string before = read_file(path + ".sqd");
  squish::Base b(path);
  std::uint32_t id = 0;
  ASSERT_TRUE(b.append(kWrites[0].make(), 0, &id).ok());
  EXPECT_EQ(id, 1835u);
  EXPECT_EQ(squish_check::check(path), "");
  // The object's own index already has the new message, without another open().
  ASSERT_EQ(b.size(), 1835u);
  squish::Message m;
  ASSERT_TRUE(b.read(1834, m).ok());
  expect_same(kWrites[0].make(), m);
  // Of the old bytes, only the header and the old last frame's forward link changed.
  const std::string after = read_file(path + ".sqd");
  // Taken from the image before the append, as offset 108 names the new frame afterwards.
  const std::uint32_t old_last = u32(before, 108);
  std::string a = after.substr(0, before.size()), w = before;
  // Blanks the same four-byte fields in both images, so the comparison covers all other old bytes.
  // Blanking permits a change but does not ask for one; the forward link is checked by itself at
  // the end.
  for (std::size_t at : {std::size_t{0}, std::size_t{4}, std::size_t{8}, std::size_t{20}, std::size_t{108},
                         std::size_t{120}, std::size_t{old_last + 4}})
    a.replace(at, 4, 4, 'x'), w.replace(at, 4, 4, 'x');
  // Compared inside EXPECT_TRUE so that a failure does not print two whole message bases.
  EXPECT_TRUE(a == w);
  EXPECT_EQ(u32(after, old_last + 4), u32(after, 108));
}

TEST(SquishWriter, MarkReceivedChangesOnlyThatBit) {
  TempDir dir;
  const std::string path = copy_fixture(dir);
  squish::Base b(path);
  ASSERT_TRUE(b.open().ok());
  const std::string before = read_file(path + ".sqd");
  ASSERT_TRUE(b.mark_received(918, 0).ok());
  const std::string after = read_file(path + ".sqd");
  ASSERT_EQ(after.size(), before.size());
  std::size_t differ = 0, where = 0;
  // `where` ends up as the last differing place, which is the sole one when `differ` is 1.
  for (std::size_t i = 0; i < after.size(); ++i)
    if (after[i] != before[i]) ++differ, where = i;
  EXPECT_EQ(differ, 1u);
  // The attributes are the first field behind the 28-byte frame header. They are stored low byte
  // first, so the bit 0x0004 is in the first of their four bytes.
  EXPECT_EQ(where, b.record(917).frame + 28u);  // the low byte of the attributes
  // The exclusive or leaves just the bits that changed. It would also fail if the fixture's
  // message had been received already.
  EXPECT_EQ(static_cast<unsigned char>(after[where]) ^ static_cast<unsigned char>(before[where]), squish::kReceived);
  squish::Message m;
  ASSERT_TRUE(b.read(917, m).ok());
  EXPECT_TRUE(m.received);
  EXPECT_EQ(b.mark_received(99999, 0).outcome, Outcome::Gone);
}

TEST(SquishWriter, RemovesAsTheBasesToolsDo) {
  struct Case {
    const char* name;
    std::vector<std::uint32_t> remove;  // UMSGIDs, in this order
  };
  // The cases cover a frame without a predecessor, one with neighbours on both sides, one without
  // a successor, neighbours removed in turn, and a base emptied in mixed order.
  const std::vector<Case> cases = {
      {"first", {1}}, {"middle", {3}}, {"last", {5}}, {"two in a row", {2, 3}}, {"all", {5, 1, 3, 2, 4}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir / "NETMAIL";
    ASSERT_TRUE(squish::Base::create(path).ok());
    squish::Base b(path);
    for (std::uint32_t s = 1; s <= 5; ++s)
      ASSERT_TRUE(b.append(report_netmail("Sysop " + std::to_string(s), "text " + std::to_string(s) + "\r", s), 0).ok());
    // A set iterates in ascending order, which is the order of the messages left in the base.
    std::set<std::uint32_t> left = {1, 2, 3, 4, 5};
    for (std::uint32_t id : c.remove) {
      ASSERT_TRUE(b.remove(id, 0).ok()) << b.remove(id, 0).text();
      left.erase(id);
      // Checked after each delete, so a chain that is wrong in between cannot be put right unseen
      // by the next one.
      EXPECT_EQ(squish_check::check(path), "");
      std::size_t place;
      EXPECT_EQ(b.find(id, place).outcome, Outcome::Gone);
    }
    ASSERT_EQ(b.size(), left.size());
    std::size_t i = 0;
    for (std::uint32_t id : left) {
      squish::Message m;
      ASSERT_TRUE(b.read(i, m).ok());
      EXPECT_EQ(m.umsgid, id);
      EXPECT_EQ(m.to, "Sysop " + std::to_string(id));
      std::size_t place;
      ASSERT_TRUE(b.find(id, place).ok());
      // With 2 and 3 removed, the messages 1, 4 and 5 are at places 0, 1 and 2.
      EXPECT_EQ(place, i++);  // its number is its place now
    }
    // A base with frames on its free chain still takes new messages.
    std::uint32_t id = 0;
    ASSERT_TRUE(b.append(report_netmail("After", "t\r", 6), 0, &id).ok());
    // A UMSGID is not given out again: the next is 6 even when message 5, or every message, has
    // been removed.
    EXPECT_EQ(id, 6u);
    EXPECT_EQ(squish_check::check(path), "");
  }
}

TEST(SquishWriter, LinksAReplyToItsOriginal) {
  TempDir dir;
  const std::string path = dir / "NETMAIL";
  ASSERT_TRUE(squish::Base::create(path).ok());
  squish::Base b(path);
  for (std::uint32_t s = 1; s <= 3; ++s) ASSERT_TRUE(b.append(report_netmail("Sam", "t\r", s), 0).ok());
  ASSERT_TRUE(b.link_reply(1, 2, 0).ok());
  ASSERT_TRUE(b.link_reply(1, 3, 0).ok());
  // Linking the same pair again succeeds but takes no further slot, so replies[2] is still 0
  // below.
  ASSERT_TRUE(b.link_reply(1, 3, 0).ok());  // once only
  squish::Message o, r;
  ASSERT_TRUE(b.read(0, o).ok());
  EXPECT_EQ(o.replies[0], 2u);
  EXPECT_EQ(o.replies[1], 3u);
  EXPECT_EQ(o.replies[2], 0u);
  ASSERT_TRUE(b.read(2, r).ok());
  EXPECT_EQ(r.replyto, 1u);
  // There is no message 9, so the link is refused although the original is there.
  EXPECT_EQ(b.link_reply(1, 9, 0).outcome, Outcome::Gone);
  EXPECT_EQ(squish_check::check(path), "");
}

// Broken bases: each gives its status with the file and the reason, and a
// change refused on it leaves every byte as it was.
// Names in the header's reserved bytes the delete of the message with this
// UMSGID (its place in a base of three), as a delete cut after its first write.
void name_delete(const std::string& p, std::uint32_t umsgid, std::uint32_t length_off, std::uint32_t count) {
  const std::string x = read_file(p + ".sqi"), d = read_file(p + ".sqd");
  // A UMSGID outside 1 to 3 borrows the place of message 2. Naming 9 thus gives a real frame with
  // real neighbours and only the UMSGID wrong.
  const std::uint32_t k = umsgid >= 1 && umsgid <= 3 ? umsgid - 1 : 1;
  const std::uint32_t frame = u32(x, 12 * k);
  // The first message has no previous frame and the third no next one; 0 stands for none.
  const std::uint32_t fields[] = {0x4C454454, umsgid, frame, k > 0 ? u32(x, 12 * (k - 1)) : 0,
                                  k < 2 ? u32(x, 12 * (k + 1)) : 0, u32(d, 116), u32(d, frame + 12) + length_off, count};
  for (std::size_t f = 0; f < 8; ++f) patch32(p + ".sqd", 132 + 4 * f, fields[f]);
}

TEST(SquishBroken, EachFaultHasItsStatusAndNothingIsWritten) {
  struct Case {
    const char* name;
    // Damages a sound base of three messages that no object has open.
    std::function<void(const std::string& path)> spoil;
    const char* file;    // the extension the status names
    const char* reason;  // part of the status's reason
    // Most cases expect Broken and leave this out; the missing index names its own outcome.
    Outcome outcome = Outcome::Broken;
  };
  // Frames of the base below: 256 (message 1), then 2 and 3 behind it.
  const std::vector<Case> cases = {
      {"foreign file", [](const std::string& p) { write_file(p + ".sqd", std::string(300, 'Z')); }, ".sqd", "not a Squish base"},
      {"truncated header", [](const std::string& p) { write_file(p + ".sqd", read_file(p + ".sqd").substr(0, 100)); },
       ".sqd", "shorter"},
      {"truncated frames", [](const std::string& p) {
         const std::string s = read_file(p + ".sqd");
         write_file(p + ".sqd", s.substr(0, s.size() - 10));
       }, ".sqd", "past the end of the file"},
      {"index past the end", [](const std::string& p) { patch32(p + ".sqi", 12, 0x7FFFFFF0); }, ".sqi", "points past the end"},
      {"index on a frame not in order", [](const std::string& p) {
         const std::string x = read_file(p + ".sqi");
         // Record 1 gets the frame offset of record 2. It is a real frame, so just the comparison
         // with the chain's order can tell.
         patch32(p + ".sqi", 12, u32(x, 24));
       }, ".sqi", "not where the frame chain has it"},
      {"wrong frame signature", [](const std::string& p) { patch32(p + ".sqd", 256, 0x12345678); }, ".sqd", "no frame signature"},
      {"cross-linked back link", [](const std::string& p) {
         const std::string x = read_file(p + ".sqi");
         // The third frame's back link, at offset 8 of its header, now names the first frame and
         // skips the second.
         patch32(p + ".sqd", u32(x, 24) + 8, 256);
       }, ".sqd", "cross-linked"},
      {"free chain loops", [](const std::string& p) {
         // The third frame made free, linking to itself.
         const std::string x = read_file(p + ".sqi"), d = read_file(p + ".sqd");
         // The steps below take the third frame out of the message chain in full, with the last
         // frame, both counts and the second frame's forward link all agreeing. The loop in the
         // free chain is then the fault that is left for the chain check to meet.
         const std::uint32_t third = u32(x, 24);
         // Offsets 112 and 116 are the first and last free frame, here one and the same.
         patch32(p + ".sqd", 112, third);
         patch32(p + ".sqd", 116, third);
         patch32(p + ".sqd", 108, u32(x, 12));
         patch32(p + ".sqd", 4, 2);
         patch32(p + ".sqd", 8, 2);
         patch32(p + ".sqd", u32(x, 12) + 4, 0);
         patch32(p + ".sqd", third + 4, third);
         patch32(p + ".sqd", third + 8, 0);
         std::string s = read_file(p + ".sqd");
         // The low byte of the frame's type, at offset 24 of its header; 1 makes it a free frame.
         s[third + 24] = 1;
         write_file(p + ".sqd", s);
       }, ".sqd", "free chain"},
      {"frame longer than the file", [](const std::string& p) { patch32(p + ".sqd", 256 + 12, 0x10000000); }, ".sqd",
       "runs past the end"},
      {"count beyond the frames", [](const std::string& p) { patch32(p + ".sqd", 4, 0x40000000); }, ".sqd", "counts more"},
      {"index shorter than the count", [](const std::string& p) { write_file(p + ".sqi", read_file(p + ".sqi").substr(0, 20)); },
       ".sqi", "fewer records"},
      {"control block beyond the message", [](const std::string& p) { patch32(p + ".sqd", 256 + 20, 0x100000); }, ".sqd",
       "longer than its frame"},
      {"UMSGIDs out of order", [](const std::string& p) { patch32(p + ".sqi", 12 + 4, 1); }, ".sqi", "out of order"},
      // A delete named in the header that is not the one the base shows.
      {"pending delete of no message", [](const std::string& p) { name_delete(p, 9, 0, 3); }, ".sqi",
       "does not match the delete"},
      {"pending delete of another frame length", [](const std::string& p) { name_delete(p, 2, 1, 3); }, ".sqd",
       "not the one its pending delete names"},
      {"index missing", [](const std::string& p) { std::filesystem::remove(p + ".sqi"); }, ".sqi", "not there",
       Outcome::Missing},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir / "NETMAIL";
    ASSERT_TRUE(squish::Base::create(path).ok());
    {
      // The writer lives in its own block, so its files are closed before they are spoiled, and
      // the base is then judged by a fresh object.
      squish::Base w(path);
      for (std::uint32_t s = 1; s <= 3; ++s) ASSERT_TRUE(w.append(report_netmail("Sam", "t\r", s), 0).ok());
    }
    c.spoil(path);
    // Taken after the spoiling: a refused change must leave the damage as it is too.
    const auto before = bytes_of({path + ".sqd", path + ".sqi"});
    squish::Base b(path);
    base::Status s = b.open();
    EXPECT_EQ(s.outcome, c.outcome) << s.text();
    EXPECT_EQ(s.path, path + c.file);
    EXPECT_NE(s.reason.find(c.reason), std::string::npos) << s.reason;
    // Each kind of change is tried by itself, since each has to refuse the base before its first
    // write.
    EXPECT_FALSE(b.append(report_netmail("Sam", "t\r", 9), 0).ok());
    EXPECT_FALSE(b.mark_received(1, 0).ok());
    EXPECT_FALSE(b.remove(1, 0).ok());
    EXPECT_TRUE(bytes_of({path + ".sqd", path + ".sqi"}) == before);
  }
}

// A delete cut at its first write, then a tosser's append, which keeps the
// header's reserved bytes: the base is sound, its mark stale. It is read and
// written as it is, and the next header written drops the mark.
TEST(SquishDelete, AMarkATosserWroteOverIsStale) {
  TempDir dir;
  const std::string path = dir / "NETMAIL";
  ASSERT_TRUE(squish::Base::create(path).ok());
  {
    squish::Base w(path);
    for (std::uint32_t s = 1; s <= 3; ++s) ASSERT_TRUE(w.append(report_netmail("Sam", "t\r", s), 0).ok());
  }
  // A mark that is right in every field: message 2, its true frame length and the three messages
  // there are now.
  name_delete(path, 2, 0, 3);
  // All eight fields of the mark, 32 bytes from offset 132.
  const std::string mark = read_file(path + ".sqd").substr(132, 32);
  patch32(path + ".sqd", 132, 0);  // the tosser's writer sees no mark ...
  {
    squish::Base tosser(path);
    ASSERT_TRUE(tosser.append(report_netmail("Sam", "tossed\r", 4), 0).ok());
  }
  std::string d = read_file(path + ".sqd");
  write_file(path + ".sqd", d.replace(132, 32, mark));  // ... and keeps the bytes it read
  // The mark is in the header again and still names three messages, while the base now has four.
  ASSERT_EQ(squish_check::check(path), "");
  squish::Base b(path);
  ASSERT_TRUE(b.open().ok());
  EXPECT_EQ(b.size(), 4u);  // the delete never got past its mark: message 2 is there
  ASSERT_TRUE(b.append(report_netmail("Sam", "t\r", 5), 0).ok());
  EXPECT_EQ(b.size(), 5u);
  // The append's header write zeroes the whole mark, not just its first field.
  EXPECT_EQ(read_file(path + ".sqd").substr(132, 32), std::string(32, '\0'));
  EXPECT_EQ(squish_check::check(path), "");
  // The delete that the stale mark named can still be made in the ordinary way.
  ASSERT_TRUE(b.remove(2, 0).ok());
  EXPECT_EQ(b.size(), 4u);
  EXPECT_EQ(squish_check::check(path), "");
}

TEST(SquishLock, AHeldLockIsWaitedForThenReportedInUse) {
  TempDir dir;
  const std::string path = dir / "NETMAIL";
  ASSERT_TRUE(squish::Base::create(path).ok());
  squish::Base b(path);
  ASSERT_TRUE(b.append(report_netmail("Sam", "t\r", 1), 0).ok());
  const auto before = bytes_of({path + ".sqd", path + ".sqi"});
  // Process-owned fcntl locks do not conflict within one process, so the holder has to count as
  // another owner for the waits below to mean anything.
  HeldLock other(path + ".sqd");
  ASSERT_TRUE(other.held());
  auto start = std::chrono::steady_clock::now();
  base::Status s = b.append(report_netmail("Sam", "t\r", 2), 1);
  // A little under the full second leaves room for timer rounding. There is no upper limit, so a
  // slow machine does not fail the test.
  EXPECT_GE(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 0.9);
  EXPECT_EQ(s.outcome, Outcome::InUse);
  EXPECT_EQ(s.path, path + ".sqd");
  EXPECT_NE(s.text().find("in use"), std::string::npos);
  // With a wait of 0 the held lock is reported without waiting for it.
  EXPECT_EQ(b.mark_received(1, 0).outcome, Outcome::InUse);
  EXPECT_EQ(b.remove(1, 0).outcome, Outcome::InUse);
  EXPECT_TRUE(bytes_of({path + ".sqd", path + ".sqi"}) == before);
}

TEST(SquishLock, AMissingBaseIsMissing) {
  TempDir dir;
  squish::Base b(dir / "NONE");
  EXPECT_EQ(b.open().outcome, Outcome::Missing);
  EXPECT_EQ(b.append(report_netmail("Sam", "t\r", 1), 0).outcome, Outcome::Missing);
  // A change to a base that is not there must not create its data file.
  EXPECT_FALSE(file_exists(dir / "NONE.sqd"));
}

}  // namespace

namespace {

// A file of the base that is a link (out of the spool, say) is never written
// through: the change is refused before anything is written.
TEST(SquishLinks, AFileThatIsALinkIsNotWrittenThrough) {
  // One file is the link and the other stays an ordinary file, so each of the two has to be
  // checked by itself.
  for (const char* ext : {".sqd", ".sqi"}) {
    SCOPED_TRACE(ext);
    TempDir dir, elsewhere;
    const std::string path = dir / "NETMAIL";
    ASSERT_TRUE(squish::Base::create(path).ok());
    ASSERT_TRUE(squish::Base(path).append(report_netmail("Sam", "t\r", 1), 0).ok());
    const std::string target = elsewhere / (std::string("REAL") + ext);
    // The real file moves to the other directory and a link takes its place. A rename does not
    // cross file systems, so both temporary directories must be on the same one.
    std::filesystem::rename(path + ext, target);
    std::filesystem::create_symlink(target, path + ext);
    const auto before = bytes_of({path + ".sqd", path + ".sqi", target});
    squish::Base b(path);
    ASSERT_TRUE(b.open().ok());  // read through it, yes
    base::Status s = b.append(report_netmail("Sam", "t\r", 2), 0);
    EXPECT_EQ(s.outcome, Outcome::Broken);
    // The status names the link in the base, not the file it points to.
    EXPECT_EQ(s.path, path + ext);
    EXPECT_NE(s.reason.find("is a link"), std::string::npos) << s.reason;
    EXPECT_FALSE(b.mark_received(1, 0).ok());
    // The target is compared as well, because a write through the link would land there.
    EXPECT_TRUE(bytes_of({path + ".sqd", path + ".sqi", target}) == before);
  }
}

}  // namespace
