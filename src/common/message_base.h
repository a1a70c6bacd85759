// SPDX-License-Identifier: GPL-2.0-or-later
// A netmail base of either kind (JAM or Squish) as tarneler reads and changes
// it: its messages in their order, each named stably across changes of the
// base (JAM: its header's offset and its MSGID; Squish: its UMSGID, as a
// message's number is its place, which deletes and packers change).
#pragma once

#include <cstdint>
#include <string>

#include "common/base_message.h"
#include "common/config.h"
#include "common/jam_base.h"
#include "common/squish_base.h"

namespace base {

struct MessageRef {
  NetmailKind kind = NetmailKind::Jam;
  std::uint32_t id = 0;  // JAM: the header's offset in the .jhr; Squish: the UMSGID
  std::string msgid;     // JAM: the MSGID subfield's text; Squish: empty
};

// One message as read: how it is named, its number as an editor shows it.
struct Listed {
  MessageRef ref;
  std::uint32_t number = 0;
  bool deleted = false;  // JAM: marked deleted, waiting for a packer
  BaseMessage message;
};

class MessageBase {
 public:
  // `path` names the base without an extension; `kind` is jam or squish.
  MessageBase(NetmailKind kind, std::string path);
  NetmailKind kind() const { return kind_; }
  const std::string& path() const { return path_; }
  // The base's files, the first of them the one that holds its lock.
  std::vector<std::string> files() const;

  // Reads the base and checks it; broken, missing or failed as the reader says.
  Status open();
  std::size_t size() const;
  // The message at place i; Outcome::Gone for an empty JAM index place.
  Status read(std::size_t i, Listed& out) const;
  // The message `ref` names, found through the index (JAM: at its header's
  // offset with its MSGID, else by its MSGID where a packer moved it; also
  // when it is marked deleted, `out.deleted`). Outcome::Gone when none is it.
  Status find(const MessageRef& ref, Listed& out) const;

  Status append(const BaseMessage& m, int wait_seconds, MessageRef* ref);
  Status mark_received(const MessageRef& ref, int wait_seconds);
  // JAM: the DELETED attribute and one active message less. Squish: the frame
  // onto the free chain and out of the index.
  Status remove(const MessageRef& ref, int wait_seconds);
  Status link_reply(const MessageRef& original, const MessageRef& reply, int wait_seconds);

 private:
  NetmailKind kind_;
  std::string path_;
  jam::Base jam_;
  squish::Base squish_;
};

}  // namespace base
