// SPDX-License-Identifier: GPL-2.0-or-later
// A Squish message base: <base>.sqd (a header and a chain of message frames)
// and <base>.sqi (one index record per message, in message-number order).
// The lastread file <base>.sql is never written.
//
// A message's number is its place in the index, and deleting a message
// renumbers those after it; a message is named stably by its UMSGID.
//
// Every change takes the base's lock (fcntl, byte 0 of the .sqd, as Squish's
// own tools take it), reads and checks the base again under it, changes it in
// place through the disk seam and lets the lock go. A base that does not pass
// the checks is reported and left as it is.
#pragma once

#include <array>
#include <memory>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/base_message.h"

namespace squish {

constexpr std::uint32_t kFrameId = 0xAFAE4453;
constexpr std::uint32_t kPrivate = 0x0001;
constexpr std::uint32_t kReceived = 0x0004;
constexpr std::uint32_t kLocal = 0x0100;
constexpr std::uint32_t kUidValid = 0x20000;  // the header's umsgid field holds the UMSGID

constexpr std::size_t kBaseHeaderSize = 256;
constexpr std::size_t kFrameHeaderSize = 28;
constexpr std::size_t kMessageHeaderSize = 238;

// The hash of a to-name that the index carries.
std::uint32_t name_hash(std::string_view to);

struct IndexRecord {
  std::uint32_t frame = 0, umsgid = 0, hash = 0;
};

struct Message : BaseMessage {
  std::uint32_t umsgid = 0;
  std::uint32_t attributes = 0;  // as stored
  std::uint32_t replyto = 0;     // UMSGID of the message this answers
  std::array<std::uint32_t, 9> replies{};
  std::uint32_t frame = 0;
};

class Base {
 public:
  // `path` names the base without an extension.
  explicit Base(std::string path) : path_(std::move(path)) {}
  std::string sqd() const { return path_ + ".sqd"; }
  std::string sqi() const { return path_ + ".sqi"; }

  // Makes a new, empty base; the empty files that a cut creation left are
  // taken over. Outcome::Broken when one of its files is there and holds
  // anything.
  static base::Status create(const std::string& path);

  // Reads the header and the index and checks them and the frame chains.
  base::Status open();
  std::size_t size() const { return index_.size(); }
  const IndexRecord& record(std::size_t i) const { return index_[i]; }
  // The message at place i (0-based: message number i + 1).
  base::Status read(std::size_t i, Message& out) const;
  // The place of the message with this UMSGID; Outcome::Gone when none has it.
  base::Status find(std::uint32_t umsgid, std::size_t& i) const;

  // Writes a new message at the end of the base; its UMSGID into *umsgid.
  base::Status append(const BaseMessage& m, int wait_seconds, std::uint32_t* umsgid = nullptr);
  base::Status mark_received(std::uint32_t umsgid, int wait_seconds);
  // Takes the message out of the chain onto the free chain and out of the
  // index. The delete is named first in the header's reserved bytes; a cut
  // after that leaves a base that open() reads with the message gone and
  // that the next change finishes.
  base::Status remove(std::uint32_t umsgid, int wait_seconds);
  // Makes `reply` an answer to `original`: its replyto, and a slot of replies[].
  base::Status link_reply(std::uint32_t original, std::uint32_t reply, int wait_seconds);

 private:
  struct Header {
    std::array<unsigned char, kBaseHeaderSize> bytes{};
    std::uint32_t num_msg() const;
    std::uint32_t uid() const;
    std::uint32_t begin_frame() const;
    std::uint32_t last_frame() const;
    std::uint32_t free_frame() const;
    std::uint32_t last_free_frame() const;
    std::uint32_t end_frame() const;
  };
  struct Frame {
    std::uint32_t id = 0, next = 0, prev = 0, frame_length = 0, msg_length = 0, clen = 0;
    std::uint16_t type = 0;
  };
  // A delete named in the header and not yet finished: all a cut may have
  // left undone can be made again from it.
  struct PendingRemove {
    std::uint32_t umsgid = 0, frame = 0, prev = 0, next = 0, last_free = 0, length = 0, count = 0;
  };
  base::Status read_frame(std::uint32_t at, Frame& f) const;
  // The frame as the base holds it once a pending delete is finished.
  base::Status linked_frame(std::uint32_t at, Frame& f) const;
  base::Status finish_remove(base::WriteFile& sqd_file, base::WriteFile& sqi_file);
  base::Status check_chains();
  template <class Change>
  base::Status change(int wait_seconds, Change&& body);

  std::string path_;
  std::unique_ptr<base::ReadFile> data_;  // the .sqd, open since open()
  Header header_;
  std::uint64_t sqd_size_ = 0;
  std::vector<IndexRecord> index_;
  // An append was cut after the header counted its frame and before the frame
  // before it linked forward to it: the next change makes that link first.
  bool link_pending_ = false;
  bool remove_pending_ = false;
  PendingRemove pending_;
};

}  // namespace squish
