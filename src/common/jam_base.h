// SPDX-License-Identifier: GPL-2.0-or-later
// A JAM message base: <base>.jhr (a 1024-byte base header, then one header
// with subfields per message), <base>.jdt (the texts), <base>.jdx (one index
// record per message number: the CRC of the to-name and the header's offset).
// The lastread file <base>.jlr is made, empty, with a new base and is never
// written.
//
// A message is named stably by its header's offset and its MSGID (a Ref):
// a packer that rewrote the base moves the header, and the MSGID finds it
// again, or says that it is gone.
//
// Every change takes the base's lock (fcntl, byte 0 of the .jhr, as the JAM
// API's writers take it), reads and checks the base again under it, changes
// it in place through the disk seam, counts it in the base header's
// modcounter, and lets the lock go. A base that does not pass the checks is
// reported and left as it is.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/base_message.h"

namespace jam {

constexpr std::uint32_t kLocal = 0x00000001;
constexpr std::uint32_t kPrivate = 0x00000004;
constexpr std::uint32_t kRead = 0x00000008;  // read by the addressee: received
constexpr std::uint32_t kTypeNet = 0x02000000;
constexpr std::uint32_t kDeleted = 0x80000000;

constexpr std::size_t kBaseHeaderSize = 1024;
constexpr std::size_t kHeaderSize = 76;  // a message header without its subfields

// Subfield ids.
enum : std::uint16_t {
  kOAddress = 0,
  kDAddress = 1,
  kSenderName = 2,
  kReceiverName = 3,
  kMsgId = 4,
  kReplyId = 5,
  kSubject = 6,
  kPid = 7,
  kTrace = 8,
  kFtsKludge = 2000,
  kSeenBy2D = 2001,
  kPath2D = 2002,
  kFlags = 2003,
  kTzUtcInfo = 2004,
};

// CRC-32 of the text with A-Z lowered, seed -1 and no final inversion (the
// JAMCRC of the CRC catalogues): the index's to-name and the MSGID/REPLY CRCs.
std::uint32_t crc(std::string_view text);

struct Subfield {
  std::uint16_t id = 0;
  std::string data;
};

struct Message : BaseMessage {
  std::uint32_t header = 0;  // its offset in the .jhr
  std::uint32_t number = 0;
  std::uint32_t attributes = 0;
  std::uint32_t reply_to = 0, reply_1st = 0, reply_next = 0;
  std::string msgid;  // the MSGID subfield's text
  std::vector<Subfield> subfields;
};

// Names a message across changes of the base.
struct Ref {
  std::uint32_t header = 0;
  std::string msgid;
};

class Base {
 public:
  // `path` names the base without an extension.
  explicit Base(std::string path) : path_(std::move(path)) {}
  std::string jhr() const { return path_ + ".jhr"; }
  std::string jdt() const { return path_ + ".jdt"; }
  std::string jdx() const { return path_ + ".jdx"; }
  std::string jlr() const { return path_ + ".jlr"; }  // made empty with the base, never written

  // Makes a new, empty base (its .jlr too); the empty files that a cut
  // creation left are taken over. Outcome::Broken when one of its files is
  // there and holds anything.
  static base::Status create(const std::string& path, std::int64_t created);

  // Reads the base header and the index and checks every indexed header.
  base::Status open();
  // Index records (message numbers base_number() .. + size() - 1).
  std::size_t size() const { return index_.size(); }
  std::uint32_t base_number() const;
  std::uint32_t active() const { return active_; }
  std::uint32_t modcounter() const;
  // The message at index place i; Outcome::Gone for an empty place.
  base::Status read(std::size_t i, Message& out) const;
  // The place of the message `ref` names; Outcome::Gone when it is not there.
  base::Status find(const Ref& ref, std::size_t& i) const;

  base::Status append(const BaseMessage& m, int wait_seconds, Ref* ref = nullptr);
  // MSG_READ and the date received.
  base::Status mark_received(const Ref& ref, int wait_seconds);
  // MSG_DELETED and one active message less; a packer removes it later.
  base::Status remove(const Ref& ref, int wait_seconds);
  // The reply's ReplyTo, and the original's Reply1st or the end of its ReplyNext chain.
  base::Status link_reply(const Ref& original, const Ref& reply, int wait_seconds);

 private:
  struct Record {
    std::uint32_t crc = 0, header = 0;
    bool empty() const { return crc == 0xFFFFFFFFu && header == 0xFFFFFFFFu; }
  };
  struct Files {
    base::WriteFile jhr, jdt, jdx;
  };
  base::Status read_header(std::uint32_t at, Message& out, bool with_subfields) const;
  template <class Change>
  base::Status change(int wait_seconds, Change&& body);
  base::Status write_fixed(base::WriteFile& jhr_file, std::uint32_t active);

  std::string path_;
  std::unique_ptr<base::ReadFile> headers_, texts_;
  unsigned char fixed_[kBaseHeaderSize] = {};
  std::vector<Record> index_;
  std::uint32_t active_ = 0;
};

}  // namespace jam
