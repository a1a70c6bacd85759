// SPDX-License-Identifier: GPL-2.0-or-later
#include "common/message_base.h"

#include <utility>

namespace base {

// Gives JAM and Squish bases one interface: calls branch on kind_ and go to the reader that fits,
// whose own way of naming a message is turned into a MessageRef and back. Both readers are built
// from path_, which must stay declared before them, as members are initialised in the order of
// declaration. Places count from 0; find() leads from a ref to a place and has read() fill in the
// message.
MessageBase::MessageBase(NetmailKind kind, std::string path)
    : kind_(kind), path_(std::move(path)), jam_(path_), squish_(path_) {}

std::vector<std::string> MessageBase::files() const {
  if (kind_ == NetmailKind::Squish) return {squish_.sqd(), squish_.sqi()};
  return {jam_.jhr(), jam_.jdt(), jam_.jdx()};
}

Status MessageBase::open() { return kind_ == NetmailKind::Squish ? squish_.open() : jam_.open(); }

std::size_t MessageBase::size() const { return kind_ == NetmailKind::Squish ? squish_.size() : jam_.size(); }

Status MessageBase::read(std::size_t i, Listed& out) const {
  // Cleared first, so that a failed read leaves nothing of an earlier message, only the kind.
  out = Listed{};
  out.ref.kind = kind_;
  if (kind_ == NetmailKind::Squish) {
    squish::Message m;
    Status s = squish_.read(i, m);
    if (!s.ok()) return s;
    out.ref.id = m.umsgid;
    // By place: the third message is number 3, and number 2 once the first is deleted.
    out.number = static_cast<std::uint32_t>(i + 1);
    out.message = std::move(m);
    return ok();
  }
  jam::Message m;
  Status s = jam_.read(i, m);
  if (!s.ok()) return s;
  out.ref.id = m.header;
  out.ref.msgid = m.msgid;
  out.number = m.number;
  out.deleted = m.attributes & jam::kDeleted;
  out.message = std::move(m);
  return ok();
}

Status MessageBase::find(const MessageRef& ref, Listed& out) const {
  if (kind_ == NetmailKind::Squish) {
    std::size_t i = 0;
    Status s = squish_.find(ref.id, i);
    return s.ok() ? read(i, out) : s;
  }
  // Where it was, with its MSGID, deleted or not: a run that deleted it
  // under -K finds it so. Else where a packer moved it, by its MSGID.
  for (int pass = 0; pass < 2; ++pass) {
    // An empty MSGID would match any undeleted message that has none either.
    if (pass == 1 && ref.msgid.empty()) break;
    for (std::size_t i = 0; i < jam_.size(); ++i) {
      Listed l;
      // A place that cannot be read is passed over and does not end the search.
      if (!read(i, l).ok() || l.ref.msgid != ref.msgid) continue;
      // Pass 0 wants the same offset too, pass 1 takes the first undeleted match. A search that
      // finds nothing leaves `out` as it was.
      if (pass == 0 ? l.ref.id == ref.id : !l.deleted) return out = std::move(l), ok();
    }
  }
  return fail(Outcome::Gone, jam_.jhr(), "the message is no longer in the base");
}

Status MessageBase::append(const BaseMessage& m, int wait_seconds, MessageRef* ref) {
  MessageRef r;
  r.kind = kind_;
  Status s;
  if (kind_ == NetmailKind::Squish) {
    s = squish_.append(m, wait_seconds, &r.id);
  } else {
    jam::Ref j;
    s = jam_.append(m, wait_seconds, &j);
    r.id = j.header;
    r.msgid = j.msgid;
  }
  // `ref` may be null, and keeps its value when the append fails.
  if (s.ok() && ref) *ref = r;
  return s;
}

Status MessageBase::mark_received(const MessageRef& ref, int wait_seconds) {
  if (kind_ == NetmailKind::Squish) return squish_.mark_received(ref.id, wait_seconds);
  return jam_.mark_received(jam::Ref{ref.id, ref.msgid}, wait_seconds);
}

Status MessageBase::remove(const MessageRef& ref, int wait_seconds) {
  if (kind_ == NetmailKind::Squish) return squish_.remove(ref.id, wait_seconds);
  return jam_.remove(jam::Ref{ref.id, ref.msgid}, wait_seconds);
}

Status MessageBase::link_reply(const MessageRef& original, const MessageRef& reply, int wait_seconds) {
  if (kind_ == NetmailKind::Squish) return squish_.link_reply(original.id, reply.id, wait_seconds);
  return jam_.link_reply(jam::Ref{original.id, original.msgid}, jam::Ref{reply.id, reply.msgid}, wait_seconds);
}

}  // namespace base
