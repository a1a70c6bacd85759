// SPDX-License-Identifier: GPL-2.0-or-later
#include "common/jam_base.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "host/disk.h"
#include "host/record_lock.h"

namespace jam {

using base::fail;
using base::le16;
using base::le32;
using base::Outcome;
using base::put16;
using base::put32;
using base::Status;

// Reads and changes a JAM message base: the .jhr holds the base header and the message headers,
// the .jdx points to those headers and the .jdt holds the texts. open() loads the base header and
// the index into members and checks the indexed messages; read() and find() work from that state,
// so open() comes first. append(), mark_received(), remove() and link_reply() each run as a body
// inside change(), which locks, opens the base anew, hands over the writable files and opens it
// once more. Index positions may shift meanwhile, so existing messages are named by a Ref.
std::uint32_t crc(std::string_view text) {
  static const auto table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t c = i;
      // Eight bits of one byte value through the reflected CRC-32 polynomial. The table is built
      // once, on the first call.
      for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  std::uint32_t c = 0xFFFFFFFFu;
  for (unsigned char ch : text) {
    // Only ASCII capitals are folded, so "SysOp" and "SYSOP" give one value; bytes from 0x80 up go
    // in as they are.
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<unsigned char>(ch - 'A' + 'a');
    c = table[(c ^ ch) & 0xFF] ^ (c >> 8);
  }
  // There is no final inversion, unlike in the common CRC-32. An empty text therefore gives
  // 0xFFFFFFFF, the same value that append() stores for a missing MSGID or REPLY.
  return c;
}

namespace {

// The same four bytes, the zero included, begin the base header and each message header, so
// read_header() can tell when an offset does not lead to a header.
constexpr unsigned char kSignature[4] = {'J', 'A', 'M', 0};
// Offsets in the base header.
constexpr std::size_t kDateCreated = 4, kModCounter = 8, kActiveMsgs = 12, kPasswordCrc = 16, kBaseMsgNum = 20;
// Offsets in a message header.
constexpr std::size_t kRevision = 4, kSubfieldLen = 8, kMsgIdCrc = 16, kReplyCrc = 20, kReplyTo = 24, kReply1st = 28,
                      kReplyNext = 32, kDateWritten = 36, kDateReceived = 40, kDateProcessed = 44, kNumber = 48,
                      kAttribute = 52, kOffset = 60, kTxtLen = 64, kMsgPasswordCrc = 68;

std::string hex(std::uint32_t v) {
  char out[16];
  std::snprintf(out, sizeof out, "0x%x", v);
  return out;
}

// "2:5030/830.57@fidonet" -> the address; the domain is not kept.
Address parse(std::string_view text) {
  // A text that is no address gives a default Address, so a bad address alone does not make the
  // message unreadable.
  std::size_t at = text.find('@');
  if (at != std::string_view::npos) text = text.substr(0, at);
  return parse_address(text).value_or(Address{});
}

// The kludge, without 0x01, as the subfield that JAM keeps it in; `keep`
// false for the ones whose data goes into the address subfields.
struct Placed {
  std::uint16_t id;
  std::string data;
  bool keep = true;
};
// The first match decides, with case and the colon or blank included: "MSGID: 1:2/3 ab" becomes
// kMsgId with "1:2/3 ab", and an unknown kludge goes whole into kFtsKludge. kludge_of() is the way
// back, so a new kind needs a line in both.
Placed place(std::string_view k) {
  auto rest = [&](std::size_t n) {
    std::string_view r = k.substr(n);
    while (!r.empty() && (r.front() == ' ' || r.front() == '\t')) r.remove_prefix(1);
    while (!r.empty() && (r.back() == ' ' || r.back() == '\t')) r.remove_suffix(1);
    return std::string(r);
  };
  auto starts = [&](std::string_view w) { return k.substr(0, w.size()) == w; };
  if (starts("MSGID:")) return {kMsgId, rest(6)};
  if (starts("REPLY:")) return {kReplyId, rest(6)};
  if (starts("PID:")) return {kPid, rest(4)};
  if (starts("TZUTC:")) return {kTzUtcInfo, rest(6)};
  if (starts("FLAGS ")) return {kFlags, rest(6)};
  if (starts("Via ")) return {kTrace, rest(4)};
  if (starts("SEEN-BY:")) return {kSeenBy2D, rest(8)};
  if (starts("PATH:")) return {kPath2D, rest(5)};
  if (starts("INTL ") || starts("FMPT ") || starts("TOPT ")) return {0, "", false};
  return {kFtsKludge, rest(0)};
}

// place() trimmed the blanks, so a kludge comes back with exactly one behind its colon. The empty
// result for other ids, such as names and addresses, tells read_header() to list no kludge.
std::string kludge_of(const Subfield& s) {
  switch (s.id) {
    case kMsgId: return "MSGID: " + s.data;
    case kReplyId: return "REPLY: " + s.data;
    case kPid: return "PID: " + s.data;
    case kTzUtcInfo: return "TZUTC: " + s.data;
    case kFlags: return "FLAGS " + s.data;
    case kTrace: return "Via " + s.data;
    case kSeenBy2D: return "SEEN-BY: " + s.data;
    case kPath2D: return "PATH: " + s.data;
    case kFtsKludge: return s.data;
    default: return "";
  }
}

// The id, a zero word and the length, then the data without padding: "abc" takes 8 + 3 = 11 bytes.
// read_header() walks this same layout.
void add_subfield(std::string& out, std::uint16_t id, std::string_view data) {
  unsigned char h[8];
  put16(h, id);
  put16(h + 2, 0);
  put32(h + 4, static_cast<std::uint32_t>(data.size()));
  out.append(reinterpret_cast<const char*>(h), sizeof h);
  out.append(data);
}

}  // namespace

// Answered from fixed_ as the last open() read it; a change made by another program shows only
// after the next open().
std::uint32_t Base::base_number() const { return le32(fixed_ + kBaseMsgNum); }
std::uint32_t Base::modcounter() const { return le32(fixed_ + kModCounter); }

Status Base::create(const std::string& path, std::int64_t created) {
  // Only lends its file names; nothing is opened through it.
  Base b(path);
  unsigned char h[kBaseHeaderSize] = {};
  std::memcpy(h, kSignature, 4);
  put32(h + kDateCreated, static_cast<std::uint32_t>(created));
  put32(h + kPasswordCrc, 0xFFFFFFFFu);
  // append() adds the index position to this number, so the first message gets 1 + 0 = 1.
  put32(h + kBaseMsgNum, 1);
  // The text, index and lastread files first, then the header file, whose
  // signature makes them a base; each synced, then the directory's entries.
  // The lastread file stays empty, but it must be there: a tosser that finds
  // it missing (CrashMail) takes the base for a new one and truncates it.
  for (const std::string& file : {b.jdt(), b.jdx(), b.jlr(), b.jhr()}) {
    base::WriteFile f;
    Status s = f.open_new(file);
    if (!s.ok()) return s;
    if (file == b.jhr() && !(s = f.write(0, h, sizeof h)).ok()) return s;
    if (!(s = f.sync("a new base's file before its name")).ok() || !(s = f.close()).ok()) return s;
    if (!host::sync_directory_of(file, "a new base's file name"))
      return fail(Outcome::Failed, file, "its directory cannot be synced");
  }
  return base::ok();
}

// Drops the earlier state first, so that index and count come from one reading. The header,
// subfields and text of each non-empty index record are read and checked here, so one broken
// message refuses the whole base, and with it any change.
Status Base::open() {
  index_.clear();
  active_ = 0;
  headers_ = std::make_unique<base::ReadFile>();
  texts_ = std::make_unique<base::ReadFile>();
  Status s = headers_->open(jhr());
  if (!s.ok()) return s;
  if (headers_->size() < kBaseHeaderSize) return fail(Outcome::Broken, jhr(), "shorter than a JAM base header");
  if (!(s = headers_->read(0, fixed_, kBaseHeaderSize)).ok()) return s;
  if (std::memcmp(fixed_, kSignature, 4) != 0) return fail(Outcome::Broken, jhr(), "not a JAM base (no signature)");
  if (!(s = texts_->open(jdt())).ok()) return s;
  base::ReadFile idx;
  if (!(s = idx.open(jdx())).ok()) return s;
  if (idx.size() % 8 != 0) return fail(Outcome::Broken, jdx(), "ends inside an index record");
  // Every indexed header takes at least its fixed part: a longer index is not believed.
  if (idx.size() / 8 > headers_->size() / kHeaderSize) return fail(Outcome::Broken, jdx(), "indexes more headers than the .jhr can hold");
  std::vector<unsigned char> raw(static_cast<std::size_t>(idx.size()));
  if (!raw.empty() && !(s = idx.read(0, raw.data(), raw.size())).ok()) return s;
  index_.resize(raw.size() / 8);
  for (std::size_t i = 0; i < index_.size(); ++i) {
    // The first word is the CRC of the receiver's name, the second the header's offset, as
    // append() writes them. Empty records keep their slot, because a message number is turned into
    // a position by subtracting the base number.
    index_[i] = Record{le32(raw.data() + 8 * i), le32(raw.data() + 8 * i + 4)};
    if (index_[i].empty()) continue;
    Message m;
    if (!(s = read_header(index_[i].header, m, true)).ok()) return s;
    if (!(m.attributes & kDeleted)) ++active_;
  }
  return base::ok();
}

// The header at `at`, every size in it bounded by the files before it is used.
Status Base::read_header(std::uint32_t at, Message& out, bool with_subfields) const {
  out = Message{};
  // The sum is made in 64 bits, as an offset near 0xFFFFFFFF would wrap in 32 and pass. Once this
  // holds, the subtraction that bounds the subfields cannot go below zero.
  if (at < kBaseHeaderSize || std::uint64_t{at} + kHeaderSize > headers_->size())
    return fail(Outcome::Broken, jdx(), "an index record points past the end of the headers (" + hex(at) + ")");
  unsigned char h[kHeaderSize];
  Status s = headers_->read(at, h, sizeof h);
  if (!s.ok()) return s;
  if (std::memcmp(h, kSignature, 4) != 0) return fail(Outcome::Broken, jhr(), "no header signature at " + hex(at));
  const std::uint32_t sublen = le32(h + kSubfieldLen);
  if (sublen > headers_->size() - at - kHeaderSize)
    return fail(Outcome::Broken, jhr(), "the header at " + hex(at) + " is larger than the file");
  const std::uint32_t offset = le32(h + kOffset), txtlen = le32(h + kTxtLen);
  // A text may end exactly at the file's end: offset 100 and length 20 need 120 bytes.
  if (std::uint64_t{offset} + txtlen > texts_->size())
    return fail(Outcome::Broken, jdt(), "the text of the header at " + hex(at) + " lies beyond the file's end");
  out.header = at;
  out.number = le32(h + kNumber);
  out.attributes = le32(h + kAttribute);
  out.reply_to = le32(h + kReplyTo);
  out.reply_1st = le32(h + kReply1st);
  out.reply_next = le32(h + kReplyNext);
  out.written = le32(h + kDateWritten);
  out.is_private = out.attributes & kPrivate;
  out.local = out.attributes & kLocal;
  out.received = out.attributes & kRead;
  // Enough for link_reply(), which needs only numbers and links; names, MSGID and text stay empty.
  if (!with_subfields) return base::ok();
  std::string sub(sublen, '\0');
  if (sublen && !(s = headers_->read(std::uint64_t{at} + kHeaderSize, sub.data(), sublen)).ok()) return s;
  // Each length is checked before it is added, so pos never passes the end. With 20 bytes and a
  // first length of 5, pos moves to 13, and the 7 bytes left cannot hold the next 8-byte head: the
  // base is broken.
  for (std::size_t pos = 0; pos < sub.size();) {
    if (sub.size() - pos < 8) return fail(Outcome::Broken, jhr(), "a subfield of the header at " + hex(at) + " is cut short");
    const auto* p = reinterpret_cast<const unsigned char*>(sub.data() + pos);
    const std::uint32_t len = le32(p + 4);
    if (len > sub.size() - pos - 8)
      return fail(Outcome::Broken, jhr(), "a subfield of the header at " + hex(at) + " runs past its header");
    Subfield f{le16(p), sub.substr(pos + 8, len)};
    pos += 8 + len;
    switch (f.id) {
      case kOAddress: out.orig = parse(f.data); break;
      case kDAddress: out.dest = parse(f.data); break;
      case kSenderName: out.from = f.data; break;
      case kReceiverName: out.to = f.data; break;
      case kSubject: out.subject = f.data; break;
      // Kept alone for find() to compare, and by falling through also as a kludge line.
      case kMsgId: out.msgid = f.data; [[fallthrough]];
      default: {
        std::string k = kludge_of(f);
        if (!k.empty()) out.kludges.push_back(std::move(k));
      }
    }
    out.subfields.push_back(std::move(f));
  }
  out.text.resize(txtlen);
  if (txtlen && !(s = texts_->read(offset, out.text.data(), txtlen)).ok()) return s;
  return base::ok();
}

Status Base::read(std::size_t i, Message& out) const {
  // The position counts empty records too, and holds for the last open() only.
  if (!headers_ || i >= index_.size() || index_[i].empty()) return fail(Outcome::Gone, jdx(), "no message at that place");
  return read_header(index_[i].header, out, true);
}

// Tries the remembered header offset first. The MSGID must agree there as well, since a packed
// file may hold another message at that offset. A ref without a MSGID matches only at its own
// offset, and only a message that has none either. Deleted messages and unreadable headers are no
// match, and i is set only on success.
Status Base::find(const Ref& ref, std::size_t& i) const {
  auto is_it = [&](std::size_t j) {
    Message m;
    if (index_[j].empty() || !read_header(index_[j].header, m, true).ok()) return false;
    return !(m.attributes & kDeleted) && m.msgid == ref.msgid;
  };
  for (std::size_t j = 0; j < index_.size(); ++j)
    if (index_[j].header == ref.header && is_it(j)) return i = j, base::ok();
  // Moved by a packer: the MSGID finds it again, when it has one.
  if (!ref.msgid.empty())
    for (std::size_t j = 0; j < index_.size(); ++j)
      if (is_it(j)) return i = j, base::ok();
  return fail(Outcome::Gone, jhr(), "the message is no longer in the base");
}

// The counter and the active count lie side by side, at 8 and 12, so one write of 8 bytes sets
// both. The new counter is taken from fixed_, which is not updated here: a body calls this once,
// as its last step, and change() then reads the result back.
Status Base::write_fixed(base::WriteFile& jhr_file, std::uint32_t active) {
  unsigned char b[8];
  put32(b, le32(fixed_ + kModCounter) + 1);  // wraps to zero after 0xffffffff
  put32(b + kActiveMsgs - kModCounter, active);
  Status s = jhr_file.write(kModCounter, b, 8);
  if (!s.ok()) return s;
  return jhr_file.sync("the base header after a change");
}

// Every change: the lock, the base read and checked again under it (which
// counts its active messages anew, so that a count a cut left behind is made
// right), the change, and the base read again for the caller.
template <class Change>
Status Base::change(int wait_seconds, Change&& body) {
  host::RecordLock lock;
  Status s = base::lock_for_change(lock, jhr(), wait_seconds);
  if (!s.ok()) return s;
  // What was read before the lock may be stale. The index, the active count and the file sizes
  // that the body uses come from this reading.
  s = open();
  if (!s.ok()) return s;
  // The three files opened before anything is written: a file that is a
  // link refuses the change before it has begun.
  Files f;
  if (!(s = f.jhr.open(jhr())).ok() || !(s = f.jdt.open(jdt())).ok() || !(s = f.jdx.open(jdx())).ok()) return s;
  s = body(f);
  // All three are closed even when the body failed. The first error is kept, so a failed close
  // counts only after a body that succeeded.
  for (base::WriteFile* w : {&f.jhr, &f.jdt, &f.jdx}) {
    Status c = w->close();
    if (s.ok()) s = c;
  }
  // Done after a failure too, since the body may have written part of its change; the earlier
  // error is still the one returned.
  Status again = open();
  return s.ok() ? again : s;
}

Status Base::append(const BaseMessage& m, int wait_seconds, Ref* ref) {
  return change(wait_seconds, [&](Files& f) -> Status {
    base::WriteFile& jhr_file = f.jhr;
    // At most 100 bytes of a name or subject are stored; a shorter one is kept whole.
    auto cut = [](std::string_view t, std::size_t n) { return std::string(t.substr(0, n)); };
    std::string sub, msgid, reply;
    add_subfield(sub, kOAddress, address_text(m.orig));
    add_subfield(sub, kDAddress, address_text(m.dest));
    add_subfield(sub, kSenderName, cut(m.from, 100));
    add_subfield(sub, kReceiverName, cut(m.to, 100));
    add_subfield(sub, kSubject, cut(m.subject, 100));
    for (const std::string& k : m.kludges) {
      Placed p = place(k);
      if (!p.keep) continue;
      // Kept for the CRC fields and the caller's Ref. Of several MSGIDs the last one counts, as it
      // does in read_header().
      if (p.id == kMsgId) msgid = p.data;
      if (p.id == kReplyId) reply = p.data;
      add_subfield(sub, p.id, p.data);
    }
    // The ends of both files as read under the lock. Bytes left by an append that was cut short
    // lie before them and are passed over.
    const std::uint64_t text_at = texts_->size(), header_at = headers_->size();
    // The header and the index keep offsets in 32 bits, so the sums are made in 64 and tested
    // before the first write.
    if (text_at + m.text.size() > 0xFFFFFFFFu || header_at + kHeaderSize + sub.size() > 0xFFFFFFFFu)
      return fail(Outcome::Failed, jhr(), "has no room for the message below 4 GiB");
    std::string h(kHeaderSize, '\0');
    auto* p = reinterpret_cast<unsigned char*>(h.data());
    std::memcpy(p, kSignature, 4);
    put16(p + kRevision, 1);
    put32(p + kSubfieldLen, static_cast<std::uint32_t>(sub.size()));
    put32(p + kMsgIdCrc, msgid.empty() ? 0xFFFFFFFFu : crc(msgid));
    put32(p + kReplyCrc, reply.empty() ? 0xFFFFFFFFu : crc(reply));
    put32(p + kDateWritten, static_cast<std::uint32_t>(m.written));
    put32(p + kDateProcessed, static_cast<std::uint32_t>(base::local_seconds(std::time(nullptr))));
    // Numbers follow the index slots: with base number 1 and 5 records the new message is number
    // 6, in slot 5. link_reply() needs this to find a message by its number.
    put32(p + kNumber, base_number() + static_cast<std::uint32_t>(index_.size()));
    put32(p + kAttribute, kLocal | kTypeNet | (m.is_private ? kPrivate : 0) | (m.received ? kRead : 0));
    put32(p + kOffset, static_cast<std::uint32_t>(text_at));
    put32(p + kTxtLen, static_cast<std::uint32_t>(m.text.size()));
    put32(p + kMsgPasswordCrc, 0xFFFFFFFFu);
    h += sub;

    // The order of writes, each synced before what points to it: the text
    // at the end of the .jdt; the header at the end of the .jhr, pointing to
    // the text; the index record at the end of the .jdx, pointing to the
    // header; the base header, which counts the message. A cut before the
    // index record leaves only bytes that nothing points to.
    Status s;
    // An empty text writes nothing; its offset is then just the end of the file, with length 0.
    if ((!m.text.empty() && !(s = f.jdt.write(text_at, m.text.data(), m.text.size())).ok()) ||
        !(s = f.jdt.sync("a message's text before its header points to it")).ok())
      return s;
    if (!(s = jhr_file.write(header_at, h.data(), h.size())).ok() ||
        !(s = jhr_file.sync("a message's header before the index points to it")).ok())
      return s;
    unsigned char rec[8];
    put32(rec, crc(m.to));
    put32(rec + 4, static_cast<std::uint32_t>(header_at));
    if (!(s = f.jdx.write(index_.size() * 8, rec, sizeof rec)).ok() ||
        !(s = f.jdx.sync("an index record before the base header counts it")).ok())
      return s;
    if (!(s = write_fixed(jhr_file, active_ + 1)).ok()) return s;
    // Set after the last write, so an append that fails while writing leaves the caller's ref as
    // it was.
    if (ref) *ref = Ref{static_cast<std::uint32_t>(header_at), msgid};
    return base::ok();
  });
}

Status Base::mark_received(const Ref& ref, int wait_seconds) {
  return change(wait_seconds, [&](Files& f) -> Status {
    base::WriteFile& jhr_file = f.jhr;
    std::size_t i;
    Status s = find(ref, i);
    if (!s.ok()) return s;
    const std::uint32_t at = index_[i].header;
    unsigned char h[kHeaderSize];
    // The fixed part is read again and written back whole with two fields changed, so the fields
    // that Message does not carry keep their values.
    if (!(s = headers_->read(at, h, sizeof h)).ok()) return s;
    put32(h + kAttribute, le32(h + kAttribute) | kRead);
    put32(h + kDateReceived, static_cast<std::uint32_t>(base::local_seconds(std::time(nullptr))));
    if (!(s = jhr_file.write(at, h, sizeof h)).ok() || !(s = jhr_file.sync("a message marked received")).ok()) return s;
    // A received message still counts as active; only the modcounter moves on.
    return write_fixed(jhr_file, active_);
  });
}

Status Base::remove(const Ref& ref, int wait_seconds) {
  return change(wait_seconds, [&](Files& f) -> Status {
    base::WriteFile& jhr_file = f.jhr;
    std::size_t i;
    Status s = find(ref, i);
    if (!s.ok()) return s;
    const std::uint32_t at = index_[i].header;
    unsigned char attr[4];
    if (!(s = headers_->read(at + kAttribute, attr, 4)).ok()) return s;
    // Only the bit is set. Header, text and index record stay in place, so the positions and
    // numbers of the other messages still hold.
    put32(attr, le32(attr) | kDeleted);
    // The header marked first, then the count: a cut between them leaves a
    // count that the next change makes right.
    if (!(s = jhr_file.write(at + kAttribute, attr, 4)).ok() || !(s = jhr_file.sync("a message marked deleted")).ok())
      return s;
    // Cannot go below zero: find() gives only an undeleted message, and open() has just counted
    // it.
    return write_fixed(jhr_file, active_ - 1);
  });
}

// The reply points to its original, the original to its first reply, and each reply to the next.
// With original 5 and replies 7 and 9, linking 12 leaves message 5 untouched and writes 12 as the
// next reply of 9.
Status Base::link_reply(const Ref& original, const Ref& reply, int wait_seconds) {
  return change(wait_seconds, [&](Files& f) -> Status {
    base::WriteFile& jhr_file = f.jhr;
    std::size_t oi, ri;
    Status s = find(original, oi);
    if (!s.ok() || !(s = find(reply, ri)).ok()) return s;
    Message o, r;
    if (!(s = read_header(index_[oi].header, o, false)).ok() || !(s = read_header(index_[ri].header, r, false)).ok())
      return s;
    unsigned char b[4];
    put32(b, o.number);
    if (!(s = jhr_file.write(std::uint64_t{r.header} + kReplyTo, b, 4)).ok()) return s;
    put32(b, r.number);
    if (o.reply_1st == 0) {
      if (!(s = jhr_file.write(std::uint64_t{o.header} + kReply1st, b, 4)).ok()) return s;
    } else if (o.reply_1st != r.number) {
      // The end of the chain of replies, each step bounded by the count.
      std::uint32_t at_number = o.reply_1st;
      // Declared outside the loop, because its header offset tells after the break where the last
      // reply lies.
      Message step;
      for (std::size_t steps = 0;; ++steps) {
        // A number below the base number wraps to a huge value here, and the test that follows
        // refuses it. A chain that runs in a circle never reaches zero; the step count ends it
        // once it exceeds the number of index records.
        const std::uint64_t place = std::uint64_t{at_number} - base_number();
        if (at_number < base_number() || place >= index_.size() || index_[place].empty() || steps > index_.size())
          return fail(Outcome::Broken, jhr(), "the reply chain of message " + std::to_string(o.number) + " is broken");
        if (!(s = read_header(index_[place].header, step, false)).ok()) return s;
        // The reply is in the chain already. Without this test the walk could reach the reply
        // itself as the last link and make it point to itself.
        if (step.reply_next == r.number) return jhr_file.sync("a reply linked to its original");
        if (step.reply_next == 0) break;
        at_number = step.reply_next;
      }
      if (!(s = jhr_file.write(std::uint64_t{step.header} + kReplyNext, b, 4)).ok()) return s;
    }
    if (!(s = jhr_file.sync("a reply linked to its original")).ok()) return s;
    return write_fixed(jhr_file, active_);
  });
}

}  // namespace jam
