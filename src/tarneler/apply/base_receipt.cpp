// SPDX-License-Identifier: GPL-2.0-or-later
#include "tarneler/apply/base_receipt.h"

#include <algorithm>
#include <charconv>
#include <ctime>

#include "common/base_access.h"
#include "common/console.h"
#include "common/escaped.h"
#include "tarneler/apply/outcome.h"
#include "common/message_base.h"
#include "common/text.h"
#include "common/version.h"
#include "tarneler/apply/reply_mark.h"

namespace {

// The text of the control line `keyword` ("MSGID:"), blanks in front cut off.
std::string kludge_value(const BaseMessage& m, std::string_view keyword) {
  for (const std::string& k : m.kludges)
    if (std::string_view(k).starts_with(keyword)) {
      std::string_view v = std::string_view(k).substr(keyword.size());
      while (!v.empty() && (v.front() == ' ' || v.front() == '\t')) v.remove_prefix(1);
      return std::string(v);
    }
  return {};
}

std::string msgid_of(const ReceiptOrder& order, std::uint32_t serial) {
  return format("%s %lx", address_text(order.own).c_str(), static_cast<unsigned long>(serial));
}

// The serial of a MSGID of ours ("2:2454/100 66f1a2b3"); nothing for another's.
std::optional<std::uint32_t> our_serial(const ReceiptOrder& order, std::string_view msgid) {
  const std::string own = address_text(order.own) + " ";
  if (!msgid.starts_with(own)) return std::nullopt;
  msgid.remove_prefix(own.size());
  std::uint32_t n = 0;
  auto [end, ec] = std::from_chars(msgid.data(), msgid.data() + msgid.size(), n, 16);
  if (ec != std::errc() || end != msgid.data() + msgid.size()) return std::nullopt;
  return n;
}

[[noreturn]] void cannot_write(const BaseReply& reply, const base::Status& s) {
  if (s.outcome == base::Outcome::InUse) stop_run(Stop{.reason = StopReason::BaseInUse, .path = reply.shown});
  stop_run(Stop{.reason = StopReason::BaseReceiptNotWritten, .path = reply.shown, .detail = s.text()});
}

// The base's receipt with `order`'s serial, if it holds one.
std::optional<base::Listed> receipt_in(const base::MessageBase& b, const ReceiptOrder& order) {
  const std::string want = msgid_of(order, order.serial);
  for (std::size_t i = 0; i < b.size(); ++i) {
    base::Listed l;
    if (b.read(i, l).ok() && !l.deleted && equal_ignoring_case(l.message.from, kReplyAddressee) &&
        kludge_value(l.message, "MSGID:") == want)
      return l;
  }
  return std::nullopt;
}

// A serial above every one of ours in the base, and not behind the clock:
// two receipts of one second never share a MSGID.
std::uint32_t next_serial(const base::MessageBase& b, const ReceiptOrder& order, std::uint32_t now) {
  std::uint32_t serial = now;
  for (std::size_t i = 0; i < b.size(); ++i) {
    base::Listed l;
    if (!b.read(i, l).ok()) continue;
    if (std::optional<std::uint32_t> n = our_serial(order, kludge_value(l.message, "MSGID:")); n && *n >= serial)
      serial = *n + 1;
  }
  return serial == 0 ? 1 : serial;
}

// The receipt linked to the reply, when the reply is still there to link to.
void link_to_reply(base::MessageBase& b, const BaseReply& reply, const base::MessageRef& receipt) {
  base::Status s = b.open();
  base::Listed original;
  if (s.ok()) s = b.find(reply.ref, original);
  if (s.outcome == base::Outcome::Gone || original.deleted) return;
  if (s.ok()) s = change_base_waiting(reply.shown, [&](int wait) { return b.link_reply(original.ref, receipt, wait); });
  if (!s.ok()) cannot_write(reply, s);
}

}  // namespace

std::optional<ReceiptOrder> order_base_receipt(const BaseMessage& m, const SystemFiles& sys, std::string_view reply,
                                               OutcomeSink& outcomes) {
  auto refuse = [&](OutcomeReason why, std::string name = {}, std::string to = {}) -> std::optional<ReceiptOrder> {
    outcomes.note({.kind = OutcomeKind::NoReceipt,
                   .reason = why,
                   .name = std::move(name),
                   .what = std::string(reply),
                   .target = std::move(to)});
    return std::nullopt;
  };
  ReceiptOrder order;
  order.to_name = m.from;
  order.own = sys.ADR;
  order.netmail = sys.NETMAILpath;
  order.reply_msgid = kludge_value(m, "MSGID:");
  if (order.to_name.empty()) return refuse(OutcomeReason::SenderNameEmpty);
  if (has_control_byte(order.to_name)) return refuse(OutcomeReason::SenderNameHasControlBytes, order.to_name);
  order.to = m.orig;
  OutcomeReason came_from = OutcomeReason::None;
  if (order.to.zone == 0) {
    if (std::optional<Address> origin = msgid_origin(order.reply_msgid)) {
      order.to = Address{origin->zone, m.orig.net, m.orig.node, m.orig.point};
      came_from = OutcomeReason::SenderZoneFromMsgid;
    } else {
      order.to.zone = sys.ADR.zone;
      came_from = OutcomeReason::SenderInOwnZone;
    }
  }
  const std::string to = address_text(order.to);
  if (order.to.zone == 0) return refuse(OutcomeReason::SenderInZoneZero, {}, to);
  if (order.to.net == 0) return refuse(OutcomeReason::SenderInNetZero, {}, to);
  if (came_from != OutcomeReason::None)
    outcomes.note({.kind = OutcomeKind::SenderTakenAs, .reason = came_from, .what = std::string(reply), .target = to});
  return order;
}

BaseMessage receipt_base_message(const ReceiptOrder& order, const std::vector<std::string>& lines, std::uint32_t now) {
  BaseMessage m;
  m.from = std::string(kReplyAddressee);
  m.to = order.to_name;
  m.subject = std::string(kReceiptSubject);
  m.orig = order.own;
  m.dest = order.to;
  m.written = base::local_seconds(static_cast<std::time_t>(now));
  m.is_private = true;
  m.local = true;
  // A Squish base keeps the kludges a tosser exports with it; a JAM base
  // keeps the zones and points in its address subfields instead.
  const Address &to = order.to, &own = order.own;
  if (to.zone != own.zone)
    m.kludges.push_back(format("INTL %u:%u/%u %u:%u/%u", to.zone, to.net, to.node, own.zone, own.net, own.node));
  if (own.point != 0) m.kludges.push_back(format("FMPT %u", own.point));
  if (to.point != 0) m.kludges.push_back(format("TOPT %u", to.point));
  m.kludges.push_back("MSGID: " + msgid_of(order, order.serial));
  if (!order.reply_msgid.empty()) m.kludges.push_back("REPLY: " + order.reply_msgid);
  m.kludges.push_back(format("PID: tarneler %s", version_number()));
  for (const std::string& line : lines) {
    m.text += line;
    m.text += '\r';
  }
  // A zero byte would end the text for the sysop's reader.
  std::replace(m.text.begin(), m.text.end(), '\0', ' ');
  return m;
}

void send_base_receipt(Plan& plan, const JournalFile& journal, const std::function<void()>& write_journal,
                       bool dry_run, bool finishing, OutcomeSink& outcomes) {
  std::optional<ReceiptOrder> parsed = parse_receipt_order(plan.receipt);
  if (!parsed) stop_run(Stop{StopReason::JournalNotRead, journal.shown});
  ReceiptOrder& order = *parsed;
  const BaseReply& reply = plan.base_reply;
  const std::string to = address_text(order.to);
  base::MessageBase b(reply.kind, reply.base);
  base::Status s = b.open();
  if (!s.ok()) cannot_write(reply, s);
  // Stopped after the receipt was in the base: it is only linked, not written twice.
  if (finishing && order.serial != 0)
    if (std::optional<base::Listed> there = receipt_in(b, order)) return link_to_reply(b, reply, there->ref);
  if (dry_run) {
    outcomes.note({.kind = OutcomeKind::ReceiptWouldBeWritten, .name = order.to_name, .target = to});
    return;
  }
  const std::uint32_t now = static_cast<std::uint32_t>(std::time(nullptr));
  order.serial = next_serial(b, order, now);
  // Named in the journal before it can appear, so that a later run knows it when it sees it.
  plan.receipt = receipt_order_text(order);
  write_journal();
  const BaseMessage m = receipt_base_message(order, receipt_lines(plan), now);
  base::MessageRef ref;
  s = change_base_waiting(reply.shown, [&](int wait) { return b.append(m, wait, &ref); });
  if (!s.ok()) cannot_write(reply, s);
  link_to_reply(b, reply, ref);
  outcomes.note(
      {.kind = OutcomeKind::ReceiptWrittenIntoBase, .name = order.to_name, .path = reply.shown, .target = to});
}
