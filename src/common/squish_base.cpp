// SPDX-License-Identifier: GPL-2.0-or-later
#include "common/squish_base.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <tuple>

#include "host/disk.h"
#include "host/record_lock.h"

namespace squish {

using base::fail;
using base::le16;
using base::le32;
using base::Outcome;
using base::put16;
using base::put32;
using base::Status;

std::uint32_t name_hash(std::string_view to) {
  std::uint32_t h = 0;
  for (unsigned char c : to) {
    if (c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c - 'A' + 'a');
    h = (h << 4) + c;
    std::uint32_t g = h & 0xF0000000u;
    if (g) {
      h |= g >> 24;
      h |= g;
    }
  }
  return h & 0x7FFFFFFFu;
}

namespace {

// Offsets in the base header.
constexpr std::size_t kLen = 0, kNumMsg = 4, kHighMsg = 8, kHighWater = 16, kUid = 20, kBeginFrame = 104,
                      kLastFrame = 108, kFreeFrame = 112, kLastFreeFrame = 116, kEndFrame = 120, kSzSqhdr = 130;
// Offsets in the message header.
constexpr std::size_t kAttr = 0, kFrom = 4, kTo = 40, kSubject = 76, kOrig = 148, kDest = 156, kWritten = 164,
                      kArrived = 168, kReplyTo = 174, kReplies = 178, kUmsgid = 214, kDateText = 218;
constexpr std::uint16_t kMessageFrame = 0, kFreeFrameType = 1;
// A delete in progress, named in the header's reserved bytes (which Squish's
// own tools neither read nor give a meaning to): a mark, then the UMSGID, the
// frame, its neighbours on the message chain, the free chain's last frame,
// the frame's length and the count before the delete.
constexpr std::size_t kPendingRemove = 132, kPendingRemoveSize = 32;
constexpr std::uint32_t kPendingRemoveMark = 0x4C454454;  // "TDEL"

Address address_at(const unsigned char* p) { return Address{le16(p), le16(p + 2), le16(p + 4), le16(p + 6)}; }
void put_address(unsigned char* p, const Address& a) {
  put16(p, a.zone);
  put16(p + 2, a.net);
  put16(p + 4, a.node);
  put16(p + 6, a.point);
}

std::array<unsigned char, kFrameHeaderSize> frame_bytes(std::uint32_t next, std::uint32_t prev, std::uint32_t length,
                                                        std::uint32_t msg_length, std::uint32_t clen,
                                                        std::uint16_t type) {
  std::array<unsigned char, kFrameHeaderSize> b{};
  put32(b.data(), kFrameId);
  put32(b.data() + 4, next);
  put32(b.data() + 8, prev);
  put32(b.data() + 12, length);
  put32(b.data() + 16, msg_length);
  put32(b.data() + 20, clen);
  put16(b.data() + 24, type);
  return b;
}

// A message's whole frame as it is stored: the frame header (linked back to
// the last frame), the message header, the control area and the text.
std::string message_frame(const BaseMessage& m, const std::string& control, std::uint32_t old_last,
                          std::uint32_t uid) {
  const std::uint64_t msg_length = kMessageHeaderSize + control.size() + m.text.size();
  std::string frame(kFrameHeaderSize + msg_length, '\0');
  auto* p = reinterpret_cast<unsigned char*>(frame.data());
  auto fh = frame_bytes(0, old_last, static_cast<std::uint32_t>(msg_length), static_cast<std::uint32_t>(msg_length),
                        static_cast<std::uint32_t>(control.size()), kMessageFrame);
  std::memcpy(p, fh.data(), fh.size());
  unsigned char* h = p + kFrameHeaderSize;
  put32(h + kAttr, (m.is_private ? kPrivate : 0) | (m.local ? kLocal : 0) | (m.received ? kReceived : 0) | kUidValid);
  base::put_field(h + kFrom, 36, m.from);
  base::put_field(h + kTo, 36, m.to);
  base::put_field(h + kSubject, 72, m.subject);
  put_address(h + kOrig, m.orig);
  put_address(h + kDest, m.dest);
  std::uint16_t date, time;
  base::to_dos(m.written, date, time);
  put16(h + kWritten, date);
  put16(h + kWritten + 2, time);
  put16(h + kArrived, date);
  put16(h + kArrived + 2, time);
  put32(h + kUmsgid, uid);
  base::put_field(h + kDateText, 20, base::fts_date(m.written));
  std::memcpy(h + kMessageHeaderSize, control.data(), control.size());
  std::memcpy(h + kMessageHeaderSize + control.size(), m.text.data(), m.text.size());
  return frame;
}

// The index records from the one at `first` on, as they are stored.
std::string index_bytes_from(const std::vector<IndexRecord>& index, std::size_t first) {
  std::string bytes;
  for (std::size_t j = first; j < index.size(); ++j) {
    unsigned char rec[12];
    put32(rec, index[j].frame);
    put32(rec + 4, index[j].umsgid);
    put32(rec + 8, index[j].hash);
    bytes.append(reinterpret_cast<const char*>(rec), sizeof rec);
  }
  return bytes;
}

std::string hex(std::uint32_t v) {
  char out[16];
  std::snprintf(out, sizeof out, "0x%x", v);
  return out;
}

}  // namespace

std::uint32_t Base::Header::num_msg() const { return le32(bytes.data() + kNumMsg); }
std::uint32_t Base::Header::uid() const { return le32(bytes.data() + kUid); }
std::uint32_t Base::Header::begin_frame() const { return le32(bytes.data() + kBeginFrame); }
std::uint32_t Base::Header::last_frame() const { return le32(bytes.data() + kLastFrame); }
std::uint32_t Base::Header::free_frame() const { return le32(bytes.data() + kFreeFrame); }
std::uint32_t Base::Header::last_free_frame() const { return le32(bytes.data() + kLastFreeFrame); }
std::uint32_t Base::Header::end_frame() const { return le32(bytes.data() + kEndFrame); }

Status Base::create(const std::string& path) {
  Base b(path);
  // The index first, then the data file, whose header makes it a base; each
  // synced, and the directory's entries after them.
  std::array<unsigned char, kBaseHeaderSize> h{};
  put16(h.data() + kLen, kBaseHeaderSize);
  put32(h.data() + kUid, 1);
  put32(h.data() + kEndFrame, kBaseHeaderSize);
  put16(h.data() + kSzSqhdr, kFrameHeaderSize);
  std::string name = path.substr(path.find_last_of('/') + 1);
  base::put_field(h.data() + 24, 80, name);
  for (const auto& [file, data, n] :
       {std::tuple{b.sqi(), static_cast<const unsigned char*>(nullptr), std::size_t{0}},
        std::tuple{b.sqd(), static_cast<const unsigned char*>(h.data()), h.size()}}) {
    base::WriteFile f;
    Status s = f.open_new(file);
    if (!s.ok()) return s;
    if (n && !(s = f.write(0, data, n)).ok()) return s;
    if (!(s = f.sync("a new base's file before its name")).ok() || !(s = f.close()).ok()) return s;
    if (!host::sync_directory_of(file, "a new base's file name"))
      return fail(Outcome::Failed, file, "its directory cannot be synced");
  }
  return base::ok();
}

Status Base::read_frame(std::uint32_t at, Frame& f) const {
  const std::uint32_t end = header_.end_frame();
  if (at < kBaseHeaderSize || static_cast<std::uint64_t>(at) + kFrameHeaderSize > end)
    return fail(Outcome::Broken, sqd(), "a frame link " + hex(at) + " points outside the frames");
  unsigned char b[kFrameHeaderSize];
  Status s = data_->read(at, b, sizeof b);
  if (!s.ok()) return s;
  f.id = le32(b);
  f.next = le32(b + 4);
  f.prev = le32(b + 8);
  f.frame_length = le32(b + 12);
  f.msg_length = le32(b + 16);
  f.clen = le32(b + 20);
  f.type = le16(b + 24);
  if (f.id != kFrameId) return fail(Outcome::Broken, sqd(), "no frame signature at " + hex(at));
  if (f.frame_length > end - at - kFrameHeaderSize)
    return fail(Outcome::Broken, sqd(), "the frame at " + hex(at) + " runs past the end of the frames");
  if (f.msg_length > f.frame_length)
    return fail(Outcome::Broken, sqd(), "the frame at " + hex(at) + " holds more than its length");
  return base::ok();
}

Status Base::open() {
  index_.clear();
  link_pending_ = false;
  data_ = std::make_unique<base::ReadFile>();
  Status s = data_->open(sqd());
  if (!s.ok()) return s;
  sqd_size_ = data_->size();
  if (sqd_size_ < kBaseHeaderSize) return fail(Outcome::Broken, sqd(), "shorter than a Squish header");
  if (!(s = data_->read(0, header_.bytes.data(), kBaseHeaderSize)).ok()) return s;
  if (le16(header_.bytes.data() + kLen) != kBaseHeaderSize || le16(header_.bytes.data() + kSzSqhdr) != kFrameHeaderSize)
    return fail(Outcome::Broken, sqd(), "not a Squish base (wrong header length)");
  if (header_.end_frame() < kBaseHeaderSize || header_.end_frame() > sqd_size_)
    return fail(Outcome::Broken, sqd(), "its header says the frames end past the end of the file");
  const std::uint64_t count = header_.num_msg();
  // A message takes at least one frame header: a count beyond that is not believed.
  if (count > (header_.end_frame() - kBaseHeaderSize) / kFrameHeaderSize)
    return fail(Outcome::Broken, sqd(), "counts more messages than its frames can hold");
  remove_pending_ = false;
  const unsigned char* pr = header_.bytes.data() + kPendingRemove;
  if (le32(pr) == kPendingRemoveMark) {
    pending_ = PendingRemove{le32(pr + 4), le32(pr + 8), le32(pr + 12), le32(pr + 16), le32(pr + 20), le32(pr + 24),
                             le32(pr + 28)};
    // A count our own writes never leave: a tosser wrote the base after a delete
    // was cut at its first write, keeping the bytes. The mark is stale then.
    remove_pending_ = pending_.count != 0 && (count == pending_.count || count + 1 == pending_.count);
    if (!remove_pending_) std::memset(header_.bytes.data() + kPendingRemove, 0, kPendingRemoveSize);
  }

  base::ReadFile idx;
  if (!(s = idx.open(sqi())).ok()) return s;
  // Records past the count are left by an append that was cut before the
  // header counted its message; the next append writes over them.
  if (idx.size() < count * 12) return fail(Outcome::Broken, sqi(), "holds fewer records than the base has messages");
  std::vector<unsigned char> raw(static_cast<std::size_t>(count * 12));
  if (!raw.empty() && !(s = idx.read(0, raw.data(), raw.size())).ok()) return s;
  index_.clear();
  for (std::size_t i = 0; i < count; ++i) {
    const unsigned char* r = raw.data() + i * 12;
    const IndexRecord rec{le32(r), le32(r + 4), le32(r + 8)};
    if (remove_pending_) {
      // A pending delete's index: the deleted record is still there, or the
      // records behind it moved down one place, the last one (or, cut within
      // that write, one of them) then standing twice.
      if (rec.umsgid == pending_.umsgid) continue;
      if (!index_.empty() && index_.back().frame == rec.frame && index_.back().umsgid == rec.umsgid &&
          index_.back().hash == rec.hash)
        continue;
    }
    index_.push_back(rec);
  }
  if (remove_pending_ && index_.size() + 1 != pending_.count)
    return fail(Outcome::Broken, sqi(), "does not match the delete its base names");
  for (std::size_t i = 0; i < index_.size(); ++i) {
    if (index_[i].frame < kBaseHeaderSize ||
        std::uint64_t{index_[i].frame} + kFrameHeaderSize + kMessageHeaderSize > header_.end_frame())
      return fail(Outcome::Broken, sqi(), "message " + std::to_string(i + 1) + " points past the end of the frames");
    if (i > 0 && index_[i].umsgid <= index_[i - 1].umsgid)
      return fail(Outcome::Broken, sqi(), "its UMSGIDs are out of order at message " + std::to_string(i + 1));
  }
  return check_chains();
}

// Walks the message chain forwards from the first frame: it must meet the
// index's frames in the index's order, each linking back to the one before,
// and end at the last frame. Then the free chain, whose back links end a
// loop or a cross-link with a status.
Status Base::check_chains() {
  const std::uint32_t n = static_cast<std::uint32_t>(index_.size());
  // The chains' ends as they are once a pending delete is finished.
  std::uint32_t begin = header_.begin_frame(), last = header_.last_frame(), free_first = header_.free_frame(),
                free_last = header_.last_free_frame();
  if (remove_pending_) {
    if (pending_.prev == 0) begin = pending_.next;
    if (pending_.next == 0) last = pending_.prev;
    if (pending_.last_free == 0) free_first = pending_.frame;
    free_last = pending_.frame;
  }
  std::uint32_t at = begin, prev = 0;
  if ((n == 0) != (at == 0) || (n == 0) != (last == 0))
    return fail(Outcome::Broken, sqd(), "its first and last frame disagree with its count");
  for (std::uint32_t i = 0; i < n; ++i) {
    if (at == 0 && i == n - 1 && index_[i].frame == last && !remove_pending_) {
      // The forward link an append makes last is missing: the back link says it.
      Frame l;
      Status s = read_frame(last, l);
      if (!s.ok()) return s;
      if (l.prev != prev) return fail(Outcome::Broken, sqd(), "its message chain breaks before the last frame");
      link_pending_ = true;
      at = last;
    }
    if (at != index_[i].frame)
      return fail(Outcome::Broken, sqi(), "message " + std::to_string(i + 1) + " is not where the frame chain has it");
    Frame f;
    Status s = linked_frame(at, f);
    if (!s.ok()) return s;
    if (f.type != kMessageFrame || f.prev != prev)
      return fail(Outcome::Broken, sqd(), "its message chain is cross-linked at " + hex(at));
    if (f.msg_length < kMessageHeaderSize || f.clen > f.msg_length - kMessageHeaderSize)
      return fail(Outcome::Broken, sqd(), "the message at " + hex(at) + " is longer than its frame");
    prev = at;
    at = link_pending_ ? 0 : f.next;
  }
  if (at != 0 || prev != last)
    return fail(Outcome::Broken, sqd(), "its message chain does not end at its last frame");
  // The free chain. A loop in it ends the walk too: the frame it returns to
  // links back to another frame than the one the walk comes from.
  at = free_first;
  prev = 0;
  while (at != 0) {
    Frame f;
    Status s = linked_frame(at, f);
    if (!s.ok()) return s;
    if (f.type != kFreeFrameType || f.prev != prev)
      return fail(Outcome::Broken, sqd(), "its free chain is cross-linked at " + hex(at));
    prev = at;
    at = f.next;
  }
  if (prev != free_last) return fail(Outcome::Broken, sqd(), "its free chain does not end at its last frame");
  return base::ok();
}

Status Base::linked_frame(std::uint32_t at, Frame& f) const {
  Status s = read_frame(at, f);
  if (!s.ok() || !remove_pending_) return s;
  const PendingRemove& p = pending_;
  if (at == p.prev) f.next = p.next;
  if (at == p.next) f.prev = p.prev;
  if (at == p.last_free) f.next = p.frame;
  if (at == p.frame) {
    if (p.length != f.frame_length)
      return fail(Outcome::Broken, sqd(), "the frame at " + hex(at) + " is not the one its pending delete names");
    f.type = kFreeFrameType;
    f.prev = p.last_free;
    f.next = 0;
    f.msg_length = f.clen = 0;
  }
  return base::ok();
}

Status Base::read(std::size_t i, Message& out) const {
  if (!data_ || i >= index_.size()) return fail(Outcome::Gone, sqd(), "no such message");
  out = Message{};
  Frame f;
  Status s = read_frame(index_[i].frame, f);
  if (!s.ok()) return s;
  if (f.msg_length < kMessageHeaderSize || f.clen > f.msg_length - kMessageHeaderSize)
    return fail(Outcome::Broken, sqd(), "the message at " + hex(index_[i].frame) + " is longer than its frame");
  std::string body(f.msg_length, '\0');
  if (!(s = data_->read(static_cast<std::uint64_t>(index_[i].frame) + kFrameHeaderSize, body.data(), body.size())).ok())
    return s;
  const auto* h = reinterpret_cast<const unsigned char*>(body.data());
  out.frame = index_[i].frame;
  out.attributes = le32(h + kAttr);
  out.from = base::field_text(h + kFrom, 36);
  out.to = base::field_text(h + kTo, 36);
  out.subject = base::field_text(h + kSubject, 72);
  out.orig = address_at(h + kOrig);
  out.dest = address_at(h + kDest);
  out.written = base::from_dos(le16(h + kWritten), le16(h + kWritten + 2));
  out.replyto = le32(h + kReplyTo);
  for (std::size_t r = 0; r < out.replies.size(); ++r) out.replies[r] = le32(h + kReplies + 4 * r);
  out.umsgid = index_[i].umsgid;
  if ((out.attributes & kUidValid) && le32(h + kUmsgid) != out.umsgid)
    return fail(Outcome::Broken, sqd(), "the message at " + hex(out.frame) + " has another UMSGID than its index record");
  out.is_private = out.attributes & kPrivate;
  out.received = out.attributes & kReceived;
  out.local = out.attributes & kLocal;
  // The control block: lines that each begin with 0x01, with nothing between
  // them; some writers end the block with zero bytes.
  std::string_view control(body.data() + kMessageHeaderSize, f.clen);
  while (!control.empty() && control.back() == '\0') control.remove_suffix(1);
  std::size_t pos = 0;
  while (pos < control.size()) {
    std::size_t next = control.find('\x01', pos + 1);
    if (next == std::string_view::npos) next = control.size();
    std::string_view line = control.substr(pos, next - pos);
    if (!line.empty() && line.front() == '\x01') line.remove_prefix(1);
    if (!line.empty()) out.kludges.emplace_back(line);
    pos = next;
  }
  std::string_view text(body.data() + kMessageHeaderSize + f.clen, f.msg_length - kMessageHeaderSize - f.clen);
  while (!text.empty() && text.back() == '\0') text.remove_suffix(1);
  out.text = std::string(text);
  return base::ok();
}

Status Base::find(std::uint32_t umsgid, std::size_t& i) const {
  // The index is in UMSGID order: a binary search.
  std::size_t lo = 0, hi = index_.size();
  while (lo < hi) {
    std::size_t mid = lo + (hi - lo) / 2;
    if (index_[mid].umsgid < umsgid) lo = mid + 1;
    else hi = mid;
  }
  if (lo < index_.size() && index_[lo].umsgid == umsgid) {
    i = lo;
    return base::ok();
  }
  return fail(Outcome::Gone, sqd(), "no message has UMSGID " + std::to_string(umsgid));
}

// Every change: the lock, the base read and checked again under it, the
// missing forward link of a cut append made first, the change, and the base
// read again for the caller.
template <class Change>
Status Base::change(int wait_seconds, Change&& body) {
  host::RecordLock lock;
  Status s = base::lock_for_change(lock, sqd(), wait_seconds);
  if (!s.ok()) return s;
  s = open();
  if (!s.ok()) return s;
  // Both files opened before anything is written: a file that is a link
  // refuses the change before it has begun.
  base::WriteFile sqd_file, sqi_file;
  if (!(s = sqd_file.open(sqd())).ok() || !(s = sqi_file.open(sqi())).ok()) return s;
  if (link_pending_) {
    unsigned char b[4];
    const std::uint32_t before_last = index_[index_.size() - 2].frame;
    put32(b, header_.last_frame());
    if (!(s = sqd_file.write(before_last + 4, b, 4)).ok() ||
        !(s = sqd_file.sync("the forward link that a cut append left out")).ok())
      return s;
    link_pending_ = false;
  }
  if (remove_pending_ && (!(s = finish_remove(sqd_file, sqi_file)).ok() || !(s = open()).ok())) return s;
  s = body(sqd_file, sqi_file);
  Status c = sqd_file.close(), ci = sqi_file.close();
  if (s.ok()) s = c.ok() ? ci : c;
  Status again = open();
  return s.ok() ? again : s;
}

Status Base::append(const BaseMessage& m, int wait_seconds, std::uint32_t* umsgid) {
  return change(wait_seconds, [&](base::WriteFile& sqd_file, [[maybe_unused]] base::WriteFile& sqi_file) -> Status {
    std::string control;
    for (const std::string& k : m.kludges) control += '\x01' + k;
    const std::uint64_t msg_length = kMessageHeaderSize + control.size() + m.text.size();
    const std::uint32_t at = header_.end_frame();
    if (at + kFrameHeaderSize + msg_length > 0xFFFFFFF0u)
      return fail(Outcome::Failed, sqd(), "has no room for the message below 4 GiB");
    const std::uint32_t uid = header_.uid() ? header_.uid() : 1;
    const std::uint32_t old_last = header_.last_frame();
    const std::uint32_t n = static_cast<std::uint32_t>(index_.size());

    const std::string frame = message_frame(m, control, old_last, uid);

    // The order of writes, each synced before what points to it: the frame
    // past the end of the used file, where nothing sees it yet; its index
    // record past the counted ones; the header, which counts both; and last
    // the forward link of the frame before it (a cut before that link leaves
    // the back link, from which the next change makes it).
    Status s;
    if (!(s = sqd_file.write(at, frame.data(), frame.size())).ok() ||
        !(s = sqd_file.sync("a new frame before the index points to it")).ok())
      return s;
    unsigned char rec[12];
    put32(rec, at);
    put32(rec + 4, uid);
    put32(rec + 8, name_hash(m.to));
    if (!(s = sqi_file.write(std::uint64_t{n} * 12, rec, sizeof rec)).ok() ||
        !(s = sqi_file.sync("a new index record before the header counts it")).ok())
      return s;
    Header h2 = header_;
    unsigned char* b = h2.bytes.data();
    put32(b + kNumMsg, n + 1);
    put32(b + kHighMsg, n + 1);
    put32(b + kUid, uid + 1);
    if (old_last == 0) put32(b + kBeginFrame, at);
    put32(b + kLastFrame, at);
    put32(b + kEndFrame, static_cast<std::uint32_t>(at + frame.size()));
    if (!(s = sqd_file.write(0, b, kBaseHeaderSize)).ok() ||
        !(s = sqd_file.sync("the header before the last frame links forward to the new one")).ok())
      return s;
    if (old_last != 0) {
      unsigned char link[4];
      put32(link, at);
      if (!(s = sqd_file.write(old_last + 4, link, 4)).ok() ||
          !(s = sqd_file.sync("the forward link to a new frame")).ok())
        return s;
    }
    if (umsgid) *umsgid = uid;
    return base::ok();
  });
}

Status Base::mark_received(std::uint32_t umsgid, int wait_seconds) {
  return change(wait_seconds, [&](base::WriteFile& sqd_file, [[maybe_unused]] base::WriteFile& sqi_file) -> Status {
    std::size_t i;
    Status s = find(umsgid, i);
    if (!s.ok()) return s;
    unsigned char attr[4];
    const std::uint64_t at = std::uint64_t{index_[i].frame} + kFrameHeaderSize + kAttr;
    if (!(s = data_->read(at, attr, 4)).ok()) return s;
    put32(attr, le32(attr) | kReceived);
    if (!(s = sqd_file.write(at, attr, 4)).ok() || !(s = sqd_file.sync("a message marked received")).ok()) return s;
    return base::ok();
  });
}

Status Base::link_reply(std::uint32_t original, std::uint32_t reply, int wait_seconds) {
  return change(wait_seconds, [&](base::WriteFile& sqd_file, [[maybe_unused]] base::WriteFile& sqi_file) -> Status {
    std::size_t oi, ri;
    Status s = find(original, oi);
    if (!s.ok() || !(s = find(reply, ri)).ok()) return s;
    unsigned char b[4];
    put32(b, original);
    if (!(s = sqd_file.write(std::uint64_t{index_[ri].frame} + kFrameHeaderSize + kReplyTo, b, 4)).ok()) return s;
    unsigned char replies[36];
    const std::uint64_t at = std::uint64_t{index_[oi].frame} + kFrameHeaderSize + kReplies;
    if (!(s = data_->read(at, replies, sizeof replies)).ok()) return s;
    for (std::size_t slot = 0; slot < 9; ++slot) {
      const std::uint32_t v = le32(replies + 4 * slot);
      if (v == reply) break;
      if (v == 0) {
        put32(b, reply);
        if (!(s = sqd_file.write(at + 4 * slot, b, 4)).ok()) return s;
        break;
      }
    }  // all nine slots taken: the reply keeps its replyto, the original has no room for it
    return sqd_file.sync("a reply linked to its original");
  });
}

// The writes that finish a delete named in the header (index_ is already
// without it), each synced before the next and each the same on every try,
// so a delete cut anywhere is finished by making them all again. Readers
// that go by the index and the count see the base whole throughout, but for
// the last message listed twice from the index's move to the header's count.
Status Base::finish_remove(base::WriteFile& sqd_file, base::WriteFile& sqi_file) {
  const PendingRemove p = pending_;
  std::size_t i = 0;
  while (i < index_.size() && index_[i].umsgid < p.umsgid) ++i;
  Status s;
  unsigned char b[4];
  // The index without the message: those behind it one place down.
  const std::string tail = index_bytes_from(index_, i);
  if ((!tail.empty() && !(s = sqi_file.write(i * 12, tail.data(), tail.size())).ok()) ||
      !(s = sqi_file.sync("the index without a deleted message")).ok())
    return s;
  // The message chain around the frame.
  if (p.prev) {
    put32(b, p.next);
    if (!(s = sqd_file.write(p.prev + 4, b, 4)).ok()) return s;
  }
  if (p.next) {
    put32(b, p.prev);
    if (!(s = sqd_file.write(p.next + 8, b, 4)).ok()) return s;
  }
  if (!(s = sqd_file.sync("the message chain around a deleted frame")).ok()) return s;
  // The header with the new count and message chain ends: the frame now
  // lies on no chain, which costs a reader nothing.
  Header h2 = header_;
  unsigned char* hb = h2.bytes.data();
  if (header_.num_msg() == p.count) {
    put32(hb + kNumMsg, p.count - 1);
    put32(hb + kHighMsg, p.count - 1);
    const std::uint32_t water = le32(hb + kHighWater);
    if (water > i) put32(hb + kHighWater, water - 1);  // the messages behind it moved down one number
  }
  if (p.prev == 0) put32(hb + kBeginFrame, p.next);
  if (p.next == 0) put32(hb + kLastFrame, p.prev);
  if (!(s = sqd_file.write(0, hb, kBaseHeaderSize)).ok() ||
      !(s = sqd_file.sync("the header that no longer counts a deleted message")).ok())
    return s;
  // The frame onto the end of the free chain, then the header that ends the
  // free chain there and no longer names the delete.
  auto fh = frame_bytes(0, p.last_free, p.length, 0, 0, kFreeFrameType);
  if (!(s = sqd_file.write(p.frame, fh.data(), fh.size())).ok()) return s;
  if (p.last_free) {
    put32(b, p.frame);
    if (!(s = sqd_file.write(p.last_free + 4, b, 4)).ok()) return s;
  }
  if (!(s = sqd_file.sync("a deleted frame on the free chain")).ok()) return s;
  if (p.last_free == 0) put32(hb + kFreeFrame, p.frame);
  put32(hb + kLastFreeFrame, p.frame);
  std::memset(hb + kPendingRemove, 0, kPendingRemoveSize);
  if (!(s = sqd_file.write(0, hb, kBaseHeaderSize)).ok() ||
      !(s = sqd_file.sync("the header after a deleted message")).ok())
    return s;
  header_ = h2;
  remove_pending_ = false;
  // Last, the index cut to its count; a record left past it is one that no
  // reader counts.
  if (!(s = sqi_file.truncate(std::uint64_t{p.count - 1} * 12)).ok() ||
      !(s = sqi_file.sync("the index cut to its messages")).ok())
    return s;
  return base::ok();
}

Status Base::remove(std::uint32_t umsgid, int wait_seconds) {
  return change(wait_seconds, [&](base::WriteFile& sqd_file, base::WriteFile& sqi_file) -> Status {
    std::size_t i;
    Status s = find(umsgid, i);
    if (!s.ok()) return s;
    Frame f;
    if (!(s = read_frame(index_[i].frame, f)).ok()) return s;
    PendingRemove p{umsgid,
                    index_[i].frame,
                    i > 0 ? index_[i - 1].frame : 0,
                    i + 1 < index_.size() ? index_[i + 1].frame : 0,
                    header_.last_free_frame(),
                    f.frame_length,
                    static_cast<std::uint32_t>(index_.size())};
    // First the header names the delete; from then on the message is gone
    // for our reader, and whatever a cut leaves undone is made again from it.
    Header h2 = header_;
    unsigned char* pr = h2.bytes.data() + kPendingRemove;
    for (std::uint32_t v : {kPendingRemoveMark, p.umsgid, p.frame, p.prev, p.next, p.last_free, p.length, p.count}) {
      put32(pr, v);
      pr += 4;
    }
    if (!(s = sqd_file.write(0, h2.bytes.data(), kBaseHeaderSize)).ok() ||
        !(s = sqd_file.sync("the header naming a delete before it is made")).ok())
      return s;
    std::tie(header_, pending_, remove_pending_) = std::tuple{h2, p, true};
    index_.erase(index_.begin() + static_cast<std::ptrdiff_t>(i));
    return finish_remove(sqd_file, sqi_file);
  });
}

}  // namespace squish
