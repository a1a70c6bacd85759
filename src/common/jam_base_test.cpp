// SPDX-License-Identifier: GPL-2.0-or-later
#include "common/jam_base.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>

#include "jam_check.h"
#include "message_base_support.h"
#include "test_support.h"

namespace {

using base::Outcome;
using jam_check::u32;

// Writes `v` least significant byte first, as u32 reads the base's numbers: 0x214D414A becomes the
// bytes "JAM!". The whole file is read and written back, and the string is not grown, so the four
// bytes at `at` must already be in the file.
void patch32(const std::string& file, std::size_t at, std::uint32_t v) {
  std::string s = read_file(file);
  for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>(v >> (8 * i));
  write_file(file, s);
}

// The .jlr is left out, so the before-and-after comparisons built on this list say nothing about
// it.
std::vector<std::string> files_of(const std::string& path) { return {path + ".jhr", path + ".jdt", path + ".jdx"}; }

// A new base with `n` report messages, serials 1..n, to "Sysop 1".. "Sysop n".
std::string base_with(const TempDir& dir, int n, std::vector<jam::Ref>* refs = nullptr) {
  const std::string path = dir / "NETMAIL";
  // EXPECT rather than ASSERT in here: gtest's ASSERT macros return without a value, which a
  // function returning a string cannot do.
  EXPECT_TRUE(jam::Base::create(path, 1798000000).ok());
  jam::Base b(path);
  for (int s = 1; s <= n; ++s) {
    jam::Ref r;
    // No open() comes first, because a change reads the base itself under the lock. The serial
    // ends up in the MSGID, which is how another base can hold "the same" message for a lookup.
    EXPECT_TRUE(b.append(report_netmail("Sysop " + std::to_string(s), "text " + std::to_string(s) + "\r", s), 0, &r).ok());
    if (refs) refs->push_back(r);
  }
  return path;
}

TEST(JamCrc, IsTheCatalogueJamcrcOfTheLoweredText) {
  EXPECT_EQ(jam::crc("123456789"), 0x340BC6D9u);  // the check value of CRC-32/JAMCRC
  // With no text the seed comes out unchanged, as there is no final inversion.
  EXPECT_EQ(jam::crc(""), 0xFFFFFFFFu);
  EXPECT_EQ(jam::crc("Sam SYSOP"), jam::crc("sam sysop"));
  // The two bytes differ just in bit 0x20, the bit that separates A-Z from a-z, so folding by that
  // bit without a range check would make them equal.
  EXPECT_NE(jam::crc("\x80"), jam::crc("\xA0"));  // only A-Z are folded
  EXPECT_EQ(jam::crc("Sam Sysop"), jam_check::lower_crc("sam sysop"));
}

// `make` is a function because the message is built twice: once to be appended and once as the
// expected value of the read.
struct WriteCase {
  const char* name;
  std::function<BaseMessage()> make;
  std::vector<std::string> kludges;  // as read back: INTL, FMPT and TOPT live in the addresses
};

// The cases go into one base in this order, so a case's place here is also its index place.
// Serials show up in the MSGID in hex without padding (7 gives "7"), and the 70000-byte text needs
// a length wider than 16 bits.
const std::vector<WriteCase> kWrites = {
    {"report of a point", [] { return report_netmail("Sam Sysop", "Area 12\r\rNEWGAME.ZIP  placeholder\r", 0x25f3c0a1); },
     {"MSGID: 2:2454/100.3 25f3c0a1", "PID: tarnel 1.20", "CHRS: IBMPC 2"}},
    {"empty text", [] { return report_netmail("Sam Sysop", "", 7); },
     {"MSGID: 2:2454/100.3 7", "PID: tarnel 1.20", "CHRS: IBMPC 2"}},
    {"reply of a node, received", [] {
       BaseMessage m = report_netmail("Tarnel", "Reply\r", 8);
       m.orig = m.dest = Address{2, 10, 26, 0};
       m.kludges = {"INTL 2:10/26 2:10/26", "MSGID: 2:10/26 8", "REPLY: 2:10/26 7", "TZUTC: 0100", "Via 2:10/26 x"};
       m.received = true;
       m.is_private = false;
       return m;
     },
     {"MSGID: 2:10/26 8", "REPLY: 2:10/26 7", "TZUTC: 0100", "Via 2:10/26 x"}},
    {"long text", [] {
       BaseMessage m = report_netmail(std::string(35, 'N'), std::string(70000, 'T'), 9);
       m.from = std::string(35, 'F');
       m.subject = std::string(71, 'S');
       return m;
     },
     {"MSGID: 2:2454/100.3 9", "PID: tarnel 1.20", "CHRS: IBMPC 2"}},
};

TEST(JamWriter, NewBaseReadsBackAndPassesTheCheck) {
  TempDir dir;
  const std::string path = dir / "NETMAIL";
  ASSERT_TRUE(jam::Base::create(path, 1798000000).ok());
  EXPECT_EQ(jam_check::check(path), "");
  jam::Base b(path);
  for (const auto& c : kWrites) {
    ASSERT_TRUE(b.append(c.make(), 0).ok()) << c.name;
    // Checked after every append, so that a base that goes wrong is blamed on the message that did
    // it.
    EXPECT_EQ(jam_check::check(path), "") << c.name;
  }
  // Opened anew so that what follows is read from the disk, not left over from the appends.
  ASSERT_TRUE(b.open().ok());
  ASSERT_EQ(b.size(), kWrites.size());
  EXPECT_EQ(b.active(), kWrites.size());
  for (std::size_t i = 0; i < kWrites.size(); ++i) {
    SCOPED_TRACE(kWrites[i].name);
    const BaseMessage want = kWrites[i].make();
    jam::Message m;
    ASSERT_TRUE(b.read(i, m).ok());
    EXPECT_EQ(m.from, want.from);
    EXPECT_EQ(m.to, want.to);
    EXPECT_EQ(m.subject, want.subject);
    EXPECT_EQ(m.orig, want.orig);
    EXPECT_EQ(m.dest, want.dest);
    EXPECT_EQ(m.written, want.written);
    EXPECT_EQ(m.is_private, want.is_private);
    EXPECT_EQ(m.received, want.received);
    EXPECT_TRUE(m.local);
    // Compared with the table and not with want.kludges: the reply case puts in an INTL line that
    // is not among the kludges read back.
    EXPECT_EQ(m.kludges, kWrites[i].kludges);
    EXPECT_EQ(m.text, want.text);
    // Places count from 0, message numbers from the base number, which is 1 in a new base.
    EXPECT_EQ(m.number, i + 1);
    // An exact comparison, so a stray bit fails as well. A private unread message has 0x02000005,
    // the received public one 0x02000009.
    EXPECT_EQ(m.attributes, jam::kLocal | jam::kTypeNet | (want.is_private ? jam::kPrivate : 0) |
                                (want.received ? jam::kRead : 0));
  }
  // The lastread file is there for the tossers that need it, and stays empty.
  EXPECT_TRUE(file_exists(path + ".jlr"));
  EXPECT_EQ(read_file(path + ".jlr"), "");
  EXPECT_EQ(jam::Base::create(path, 0).outcome, Outcome::Broken);
}

// The bytes of a written message by the JAM layout's offsets.
TEST(JamWriter, WritesTheLayoutsBytes) {
  TempDir dir;
  const std::string path = base_with(dir, 2);
  const std::string h = read_file(path + ".jhr"), t = read_file(path + ".jdt"), x = read_file(path + ".jdx");
  EXPECT_EQ(h.substr(0, 4), std::string("JAM\0", 4));
  EXPECT_EQ(u32(h, 12), 2u);  // ActiveMsgs
  EXPECT_EQ(u32(h, 20), 1u);  // BaseMsgNum
  // The two appends count; making the base does not.
  EXPECT_EQ(u32(h, 8), 2u);   // modcounter: one per change
  ASSERT_EQ(x.size(), 16u);
  // An index record is 8 bytes, the CRC and then the offset, so the second message has its CRC at
  // 8 and its header's offset at 12.
  const std::uint32_t at = u32(x, 12);
  EXPECT_EQ(u32(x, 8), jam_check::lower_crc("Sysop 2"));
  EXPECT_EQ(h.substr(at, 4), std::string("JAM\0", 4));
  // The revision is a 16-bit field, and the mask drops the two bytes behind it that u32 reads
  // along.
  EXPECT_EQ(u32(h, at + 4) & 0xFFFF, 1u);       // revision
  EXPECT_EQ(u32(h, at + 48), 2u);               // MessageNumber
  EXPECT_EQ(u32(h, at + 52), 0x02000005u);      // TypeNet | Private | Local
  EXPECT_EQ(t.substr(u32(h, at + 60), u32(h, at + 64)), "text 2\r");
  // The CRC covers the address and serial without the "MSGID: " in front.
  EXPECT_EQ(u32(h, at + 16), jam_check::lower_crc("2:2454/100.3 2"));  // MSGIDcrc
  // The subfields in order: the addresses, the names, the subject, then the kludges.
  std::vector<std::pair<std::uint32_t, std::string>> subs;
  // A subfield is a 16-bit id, two more bytes, a 32-bit length and the data. The 12-byte address
  // "2:2454/100.3" therefore puts the next subfield 8 + 12 = 20 bytes on. The header's total
  // subfield length at +8 ends the walk.
  for (std::size_t p = at + 76; p < at + 76 + u32(h, at + 8); p += 8 + u32(h, p + 4))
    subs.emplace_back(u32(h, p) & 0xFFFF, h.substr(p + 8, u32(h, p + 4)));
  // MSGID and PID have ids of their own and are stored without their keyword; CHRS has none here
  // and goes whole, keyword included, under the general kludge id 2000.
  EXPECT_EQ(subs, (std::vector<std::pair<std::uint32_t, std::string>>{
                      {0, "2:2454/100.3"}, {1, "2:2454/100.3"}, {2, "Tarnel"}, {3, "Sysop 2"},
                      {6, "Your Report about undescripted files"}, {4, "2:2454/100.3 2"}, {7, "tarnel 1.20"},
                      {2000, "CHRS: IBMPC 2"}}));
}

TEST(JamWriter, MarkReceivedSetsReadAndKeepsTheRest) {
  TempDir dir;
  std::vector<jam::Ref> refs;
  const std::string path = base_with(dir, 3, &refs);
  const std::string before = read_file(path + ".jhr");
  jam::Base b(path);
  ASSERT_TRUE(b.mark_received(refs[1], 0).ok());
  const std::string after = read_file(path + ".jhr");
  // Has to stop the test on failure, since the loop below indexes both strings by the size of one.
  ASSERT_EQ(after.size(), before.size());
  const std::uint32_t at = refs[1].header;
  for (std::size_t i = 0; i < after.size(); ++i) {
    // The bytes that may change: the modcounter in the base header, and the date received and the
    // attributes in the message's own header. A change anywhere else, a neighbour's header
    // included, fails.
    const bool may = (i >= 8 && i < 12) || (i >= at + 40 && i < at + 44) || (i >= at + 52 && i < at + 56);
    if (!may) {
      ASSERT_EQ(after[i], before[i]) << "byte " << i;
    }
  }
  EXPECT_EQ(u32(after, at + 52), u32(before, at + 52) | jam::kRead);
  EXPECT_NE(u32(after, at + 40), 0u);  // DateReceived
  EXPECT_EQ(u32(after, 8), u32(before, 8) + 1);
  jam::Message m;
  // Read without an open(): after a change the same Base object can be read on.
  ASSERT_TRUE(b.read(1, m).ok());
  EXPECT_TRUE(m.received);
  EXPECT_EQ(jam_check::check(path), "");
}

TEST(JamWriter, RemovesAsTheBasesToolsDo) {
  // The first, a middle and the last message alone, two neighbours, and then all five in mixed
  // order, which takes the active count down to 0.
  for (std::vector<std::size_t> order : {std::vector<std::size_t>{0}, {2}, {4}, {1, 2}, {4, 0, 2, 1, 3}}) {
    TempDir dir;
    std::vector<jam::Ref> refs;
    const std::string path = base_with(dir, 5, &refs);
    jam::Base b(path);
    std::uint32_t active = 5;
    for (std::size_t k : order) {
      ASSERT_TRUE(b.remove(refs[k], 0).ok());
      // The macro evaluates its argument once, so `active` is lowered here and the next line
      // compares the file with the new value.
      EXPECT_EQ(b.active(), --active);
      EXPECT_EQ(u32(read_file(path + ".jhr"), 12), active);
      EXPECT_EQ(jam_check::check(path), "");
      std::size_t place;
      EXPECT_EQ(b.find(refs[k], place).outcome, Outcome::Gone);
      jam::Message m;
      // Removal keeps the index record and the header. The place still reads, now with the deleted
      // bit, while find() no longer gives it; so the places of the other refs do not shift either.
      ASSERT_TRUE(b.read(k, m).ok());
      EXPECT_TRUE(m.attributes & jam::kDeleted);
    }
    ASSERT_TRUE(b.append(report_netmail("After", "t\r", 6), 0).ok());
    EXPECT_EQ(b.active(), active + 1);
    EXPECT_EQ(jam_check::check(path), "");
  }
}

TEST(JamWriter, LinksRepliesIntoTheChain) {
  TempDir dir;
  std::vector<jam::Ref> refs;
  const std::string path = base_with(dir, 4, &refs);
  jam::Base b(path);
  // The first link sets the original's reply_1st to 2. The later ones walk from there to the end
  // of the chain: 2 gets reply_next 3, then 3 gets 4. The links are message numbers, one more than
  // the place, and 0 means none.
  for (int k : {1, 2, 3}) ASSERT_TRUE(b.link_reply(refs[0], refs[k], 0).ok());
  // Message 3 is in the chain 2, 3, 4 already. Hanging it on the end once more would make 4 point
  // back to 3, and a reader following reply_next would never finish.
  ASSERT_TRUE(b.link_reply(refs[0], refs[2], 0).ok());  // once only
  std::vector<jam::Message> m(4);
  for (std::size_t i = 0; i < 4; ++i) ASSERT_TRUE(b.read(i, m[i]).ok());
  EXPECT_EQ(m[0].reply_1st, 2u);
  EXPECT_EQ(m[1].reply_next, 3u);
  EXPECT_EQ(m[2].reply_next, 4u);
  EXPECT_EQ(m[3].reply_next, 0u);
  for (int k : {1, 2, 3}) EXPECT_EQ(m[k].reply_to, 1u);
  EXPECT_EQ(m[0].reply_to, 0u);
  EXPECT_EQ(jam_check::check(path), "");
}

// A packer rewrote the base without the first message: the others are found
// again by their MSGID, the first is gone, and an offset that now holds
// another message does not pass for it.
TEST(JamLookup, FindsAMessageAgainAfterAPackerOrSaysGone) {
  TempDir old_dir, new_dir;
  std::vector<jam::Ref> old_refs;
  base_with(old_dir, 4, &old_refs);
  const std::string path = new_dir / "NETMAIL";
  ASSERT_TRUE(jam::Base::create(path, 0).ok());
  jam::Base packed(path);
  // The same serials give the same MSGIDs as in the old base, though the texts and the offsets
  // differ.
  for (int s = 2; s <= 4; ++s)
    ASSERT_TRUE(packed.append(report_netmail("Sysop " + std::to_string(s), "t\r", s), 0).ok());
  for (std::size_t k = 1; k < 4; ++k) {
    // A value that is no place in this base, so the comparison below holds only if find() has set
    // it.
    std::size_t place = 99;
    ASSERT_TRUE(packed.find(old_refs[k], place).ok()) << k;
    EXPECT_EQ(place, k - 1);
  }
  std::size_t place;
  base::Status s = packed.find(old_refs[0], place);
  EXPECT_EQ(s.outcome, Outcome::Gone);
  EXPECT_EQ(packed.mark_received(old_refs[0], 0).outcome, Outcome::Gone);
  // 1024 is the first offset behind the base header, so the old ref points at a valid header of a
  // different message. Only comparing the MSGID tells the two apart.
  EXPECT_EQ(old_refs[0].header, 1024u);  // where message 2 stands now
  jam::Message first;
  ASSERT_TRUE(packed.read(0, first).ok());
  EXPECT_EQ(first.header, 1024u);
  EXPECT_EQ(first.to, "Sysop 2");
}

TEST(JamBroken, EachFaultHasItsStatusAndNothingIsWritten) {
  // `spoil` gets the base's path and the offset of the second message's header. `file` is the
  // extension of the file the status must name, which need not be the one that was spoiled.
  struct Case {
    const char* name;
    std::function<void(const std::string& path, std::uint32_t second)> spoil;
    const char* file;
    const char* reason;
    Outcome outcome = Outcome::Broken;
  };
  const std::vector<Case> cases = {
      {"foreign file", [](const std::string& p, std::uint32_t) { write_file(p + ".jhr", std::string(2000, 'Z')); }, ".jhr",
       "not a JAM base"},
      {"truncated base header", [](const std::string& p, std::uint32_t) { write_file(p + ".jhr", std::string("JAM\0", 4)); },
       ".jhr", "shorter"},
      {"truncated headers", [](const std::string& p, std::uint32_t second) {
         // The second header begins within the file but has 20 of its 76 bytes left. The status
         // names the index, whose record points there.
         write_file(p + ".jhr", read_file(p + ".jhr").substr(0, second + 20));
       }, ".jdx", "past the end of the headers"},
      {"index record cut", [](const std::string& p, std::uint32_t) {
         // Three records are 24 bytes; 27 is no multiple of 8.
         write_file(p + ".jdx", read_file(p + ".jdx") + "abc");
       }, ".jdx", "inside an index record"},
      {"index past the end", [](const std::string& p, std::uint32_t) { patch32(p + ".jdx", 12, 0x7FFFFFF0); }, ".jdx",
       "past the end of the headers"},
      {"wrong header signature", [](const std::string& p, std::uint32_t second) { patch32(p + ".jhr", second, 0x214D414A); },
       ".jhr", "no header signature"},
      {"header larger than the file", [](const std::string& p, std::uint32_t second) { patch32(p + ".jhr", second + 8, 0x10000); },
       ".jhr", "larger than the file"},
      {"subfield beyond its header", [](const std::string& p, std::uint32_t second) {
         // The first subfield begins 76 bytes into the header, and its length stands 4 bytes
         // further on.
         patch32(p + ".jhr", second + 76 + 4, 0x7000);
       }, ".jhr", "runs past its header"},
      {"text beyond the .jdt", [](const std::string& p, std::uint32_t second) { patch32(p + ".jhr", second + 64, 0x100000); },
       ".jdt", "beyond the file's end"},
      {"index counts more than the headers hold", [](const std::string& p, std::uint32_t) {
         // 203 records would need 203 * 76 = 15428 bytes of headers, far more than the .jhr of
         // three short messages has.
         write_file(p + ".jdx", read_file(p + ".jdx") + std::string(8 * 200, '\0'));
       }, ".jdx", "more headers than"},
      {"texts missing", [](const std::string& p, std::uint32_t) { std::filesystem::remove(p + ".jdt"); }, ".jdt", "not there",
       Outcome::Missing},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::vector<jam::Ref> refs;
    const std::string path = base_with(dir, 3, &refs);
    c.spoil(path, refs[1].header);
    // Taken after the spoiling: the spoiled bytes are what must stay as they are.
    const auto before = bytes_of(files_of(path));
    jam::Base b(path);
    base::Status s = b.open();
    EXPECT_EQ(s.outcome, c.outcome) << s.text();
    EXPECT_EQ(s.path, path + c.file);
    EXPECT_NE(s.reason.find(c.reason), std::string::npos) << s.reason;
    EXPECT_FALSE(b.append(report_netmail("Sam", "t\r", 9), 0).ok());
    // The first message is whole in most of the cases; a change to it is refused all the same,
    // because the base is checked as a whole before anything is written.
    EXPECT_FALSE(b.mark_received(refs[0], 0).ok());
    EXPECT_FALSE(b.remove(refs[0], 0).ok());
    // EXPECT_TRUE on the comparison keeps gtest from printing the files' bytes when they differ.
    EXPECT_TRUE(bytes_of(files_of(path)) == before);
  }
}

TEST(JamLock, AHeldLockIsWaitedForThenReportedInUse) {
  TempDir dir;
  std::vector<jam::Ref> refs;
  const std::string path = base_with(dir, 1, &refs);
  const auto before = bytes_of(files_of(path));
  HeldLock other(path + ".jhr");
  ASSERT_TRUE(other.held());
  jam::Base b(path);
  auto start = std::chrono::steady_clock::now();
  base::Status s = b.append(report_netmail("Sam", "t\r", 2), 1);
  // A little under the one second asked for, to leave room for the timer's grain. The steady clock
  // is not moved by a change of the system time.
  EXPECT_GE(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 0.9);
  EXPECT_EQ(s.outcome, Outcome::InUse);
  EXPECT_EQ(s.path, path + ".jhr");
  EXPECT_NE(s.text().find("in use"), std::string::npos);
  EXPECT_EQ(b.mark_received(refs[0], 0).outcome, Outcome::InUse);
  EXPECT_EQ(b.remove(refs[0], 0).outcome, Outcome::InUse);
  // Linking a message to itself makes no sense, but the lock is asked for first, so the answer is
  // still InUse.
  EXPECT_EQ(b.link_reply(refs[0], refs[0], 0).outcome, Outcome::InUse);
  EXPECT_TRUE(bytes_of(files_of(path)) == before);
}

}  // namespace

namespace {

// A file of the base that is a link (out of the spool, say) is never written
// through: the change is refused before anything is written.
TEST(JamLinks, AFileThatIsALinkIsNotWrittenThrough) {
  for (const char* ext : {".jhr", ".jdt", ".jdx"}) {
    SCOPED_TRACE(ext);
    TempDir dir, elsewhere;
    std::vector<jam::Ref> refs;
    const std::string path = base_with(dir, 1, &refs);
    const std::string target = elsewhere / (std::string("REAL") + ext);
    std::filesystem::rename(path + ext, target);
    std::filesystem::create_symlink(target, path + ext);
    std::vector<std::string> files = files_of(path);
    // The link's target is compared under its own name as well, so a write that replaced the link
    // and one that went through it would both be noticed.
    files.push_back(target);
    const auto before = bytes_of(files);
    jam::Base b(path);
    // Reading through a link is allowed; the refusal comes with the first change.
    ASSERT_TRUE(b.open().ok());
    base::Status s = b.append(report_netmail("Sam", "t\r", 2), 0);
    EXPECT_EQ(s.outcome, Outcome::Broken);
    EXPECT_EQ(s.path, path + ext);
    EXPECT_NE(s.reason.find("is a link"), std::string::npos) << s.reason;
    // Refused for each of the three extensions, even though the marks it sets stand in the .jhr
    // alone.
    EXPECT_FALSE(b.mark_received(refs[0], 0).ok());
    EXPECT_TRUE(bytes_of(files) == before);
  }
}

}  // namespace

namespace {

// An index place whose two numbers are both 0xffffffff has no header: the
// base reads, the place is gone, and it counts for no active message.
TEST(JamLookup, AnEmptyIndexPlaceHasNoMessage) {
  TempDir dir;
  std::vector<jam::Ref> refs;
  const std::string path = base_with(dir, 3, &refs);
  // Place 1 has its record at byte 8: first the CRC, then the offset. Both must be 0xFFFFFFFF for
  // the place to count as empty.
  patch32(path + ".jdx", 8, 0xFFFFFFFFu);
  patch32(path + ".jdx", 12, 0xFFFFFFFFu);
  patch32(path + ".jhr", 12, 2);  // ActiveMsgs as a tool that emptied the place leaves it
  EXPECT_EQ(jam_check::check(path), "");
  jam::Base b(path);
  ASSERT_TRUE(b.open().ok());
  // size() counts places, the empty one included; active() counts messages.
  EXPECT_EQ(b.size(), 3u);
  EXPECT_EQ(b.active(), 2u);
  jam::Message m;
  EXPECT_EQ(b.read(1, m).outcome, Outcome::Gone);
  // The place behind the empty one keeps its index and its message.
  ASSERT_TRUE(b.read(2, m).ok());
  EXPECT_EQ(m.to, "Sysop 3");
  std::size_t place;
  // The header itself is still in the .jhr at the ref's offset, with the right MSGID, but no index
  // record leads to it, and that decides.
  EXPECT_EQ(b.find(refs[1], place).outcome, Outcome::Gone);
  ASSERT_TRUE(b.append(report_netmail("Sam", "t\r", 4), 0).ok());
  EXPECT_EQ(b.active(), 3u);
  EXPECT_EQ(jam_check::check(path), "");
}

}  // namespace
