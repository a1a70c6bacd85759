// SPDX-License-Identifier: GPL-2.0-or-later
#include "tarneler/apply/receipt.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "common/console.h"
#include "common/escaped.h"
#include "common/netmail_dir.h"
#include "common/new_message.h"
#include "common/text.h"
#include "common/version.h"
#include "host/dos_dir.h"
#include "host/file_writer.h"
#include "host/raw_file.h"
#include "host/text_reader.h"
#include "host/dos_path.h"
#include "tarneler/apply/journal_codec.h"
#include "tarneler/apply/outcome.h"
#include "tarneler/apply/reply_mark.h"
#include "tarneler/apply/plan.h"

namespace {

// Works out who sent a reply, composes the netmail message that tells them what became of its
// entries, and puts that message in the netmail directory. order_receipt settles the addressee or
// refuses with an outcome; its order is turned into text that parse_receipt_order can read back.
// send_receipt takes that text from the plan, draws a serial, has the journal written, and then
// creates the message file. The serial must reach the journal before the message can appear,
// because receipt_written looks for it when an interrupted run is finished.
constexpr char kControl = 0x01;
constexpr int kHighestMessageNumber = 32767;  // 16-bit: later runs would read a larger one as negative

// The text of a control line behind its keyword, without its line end; nothing
// when `line` is not that control line.
std::optional<std::string_view> control_value(std::string_view line, std::string_view keyword) {
  // The keyword has to follow the control byte at once and in the same case; a line without that
  // byte is ordinary text, whatever it says.
  if (line.empty() || line.front() != kControl) return std::nullopt;
  line.remove_prefix(1);
  if (!line.starts_with(keyword)) return std::nullopt;
  line.remove_prefix(keyword.size());
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  return skip(line);
}

// The order's text is made of the journal's fields: "<length>:<text> " and "<number> ".
Address read_address(fields::Reader& in) {
  // Zone, net, node, point: the same order as put_address writes them. Each number is bounded by
  // 0xFFFF, so the casts drop no bits; the caller finds out about a bad field from the reader's
  // ok().
  Address a;
  a.zone = std::uint16_t(in.number_up_to(0xFFFF));
  a.net = std::uint16_t(in.number_up_to(0xFFFF));
  a.node = std::uint16_t(in.number_up_to(0xFFFF));
  a.point = std::uint16_t(in.number_up_to(0xFFFF));
  return a;
}

void put_address(std::string& out, const Address& a) {
  for (unsigned n : {a.zone, a.net, a.node, a.point}) fields::put_number(out, n);
}

msg_header receipt_header(const ReceiptOrder& order, std::uint32_t now) {
  msg_header h;
  // receipt_written recognises a receipt by sender name, addressee, subject and the serial in
  // `fill`, so a change to any of these four fields must be made there too. Net and node are set
  // here; zones and points go into the control lines of receipt_message.
  h.set_text(msg_header::fromUserName, 36, kReplyAddressee);
  h.set_text(msg_header::toUserName, 36, order.to_name);
  h.set_text(msg_header::subject, 72, kReceiptSubject);
  h.set_text(msg_header::DateTime, 20, date_time(static_cast<std::time_t>(now)));
  h.set_word(msg_header::destNode, order.to.node);
  h.set_word(msg_header::origNode, order.own.node);
  h.set_word(msg_header::origNet, order.own.net);
  h.set_word(msg_header::destNet, order.to.net);
  h.set_dword(msg_header::fill, order.serial);
  h.set_word(msg_header::Attribute, msg_header::kPrivate | msg_header::kLocal);
  return h;
}

}  // namespace

std::optional<Address> msgid_origin(std::string_view msgid) {
  // The address is what stands before the first blank, or the whole text when there is none.
  // "2:240/1.5@fidonet 1234abcd" gives "2:240/1.5@fidonet", from which the domain is cut, and
  // "2:240/1.5" is parsed.
  std::string_view origin = msgid.substr(0, msgid.find(' '));
  if (std::size_t at = origin.find('@'); at != std::string_view::npos) {
    std::string_view domain = origin.substr(at + 1);
    // An "@" with nothing behind it, or with control bytes there, makes the whole origin unusable,
    // even if the address before it would parse.
    if (domain.empty() || has_control_byte(domain)) return std::nullopt;
    origin = origin.substr(0, at);
  }
  return parse_address(origin);
}

namespace {

// The value of the reply's first MSGID line, wherever it stands; empty: none.
std::string first_msgid(const std::string& host_path) {
  host::TextReader body;
  // Reading starts behind the binary header. A file that cannot be opened gives the same empty
  // result as one without a MSGID, so order_receipt falls back on the header's address.
  if (!body.open(host_path, host::TextReader::Rules::Message, msg_header::kSize)) return {};
  // A MSGID line is short; a long line of the text is not held whole for it
  // (the reply's reading names it).
  body.cut_lines_at(host::TextReader::kLongestLine);
  std::string line;
  while (body.read_piece(line, std::string::npos))
    if (auto v = control_value(line, "MSGID:")) return std::string(*v);
  return {};
}

}  // namespace

std::optional<ReceiptOrder> order_receipt(const msg_header& header, const std::string& host_path,
                                          const SystemFiles& sys, const MessageAddresses& a, std::string_view reply,
                                          OutcomeSink& outcomes) {
  const std::string shown_reply(reply);
  auto refuse = [&](OutcomeReason why, std::string name = {}, std::string address = {},
                    std::uint64_t lines = 0) -> std::optional<ReceiptOrder> {
    // Every refusal below is told as one NoReceipt outcome and gives no order, so each check can
    // simply return this call.
    outcomes.note({.kind = OutcomeKind::NoReceipt,
                   .reason = why,
                   .name = std::move(name),
                   .what = shown_reply,
                   .target = std::move(address),
                   .count = lines});
    return std::nullopt;
  };
  ReceiptOrder order;
  order.to_name = std::string(header.text(msg_header::fromUserName, 36));
  order.own = sys.ADR;
  order.netmail = sys.NETMAILpath;
  order.reply_msgid = first_msgid(host_path);

  // A receipt to a name the sysop's reader would show garbled, or act on, or to nobody.
  if (order.to_name.empty()) return refuse(OutcomeReason::SenderNameEmpty);
  if (has_control_byte(order.to_name)) return refuse(OutcomeReason::SenderNameHasControlBytes, order.to_name);
  // Which of several addresses is the sender's cannot be told.
  if (a.intl_lines > 1) return refuse(OutcomeReason::SeveralIntlLines, {}, {}, a.intl_lines);
  if (a.fmpt_lines > 1) return refuse(OutcomeReason::SeveralFmptLines, {}, {}, a.fmpt_lines);
  if (a.odd_fmpt) return refuse(OutcomeReason::FmptNamesNoPoint, std::string(*a.odd_fmpt));

  const std::uint16_t header_net = header.word(msg_header::origNet), header_node = header.word(msg_header::origNode);
  OutcomeReason came_from = OutcomeReason::None;
  // The sender's address is taken from the INTL line, else from the MSGID, else from the header.
  // `came_from` stays None for INTL, which is how the notes further down tell that case from the
  // other two.
  if (a.intl) {
    order.to = a.from;
  } else if (std::optional<Address> origin = msgid_origin(order.reply_msgid)) {
    order.to = *origin;
    // A single FMPT line outranks the point in the MSGID: a MSGID from 2:240/1.5 with a point of 7
    // from FMPT gives 2:240/1.7.
    if (a.fmpt_lines == 1) order.to.point = a.from.point;
    came_from = OutcomeReason::SenderFromMsgid;
  } else {
    // The header words read here give a net and a node but no zone, so the sender is taken to be
    // in our own zone.
    order.to = Address{sys.ADR.zone, header_net, header_node, a.from.point};
    came_from = OutcomeReason::SenderFromHeader;
  }
  const std::string to = address_text(order.to);
  // Zone 0 and net 0 are no nets: a receipt there reaches nobody, or somebody else.
  if (order.to.zone == 0) return refuse(OutcomeReason::SenderInZoneZero, {}, to);
  if (order.to.net == 0) return refuse(OutcomeReason::SenderInNetZero, {}, to);
  // These notes come after the last refusal, so a reply that gets no receipt is not also reported
  // with an assumed sender.
  if (came_from != OutcomeReason::None) {
    outcomes.note({.kind = OutcomeKind::SenderTakenAs, .reason = came_from, .what = shown_reply, .target = to});
  } else if (order.to.net != header_net || order.to.node != header_node) {
    // A gateway's or a forwarder's header; the INTL names the sender.
    outcomes.note({.kind = OutcomeKind::SenderByIntl,
                   .what = shown_reply,
                   .old_text = std::to_string(header_net) + "/" + std::to_string(header_node),
                   .new_text = address_text(Address{order.to.zone, order.to.net, order.to.node, 0})});
  }
  return order;
}

std::string receipt_order_text(const ReceiptOrder& order) {
  std::string out;
  // The fields must stand in the order parse_receipt_order reads them. A name SYSOP at 2:240/1.5
  // begins the text as "5:SYSOP 2 240 1 5 ".
  fields::put_text(out, order.to_name);
  put_address(out, order.to);
  put_address(out, order.own);
  fields::put_text(out, order.netmail);
  fields::put_text(out, order.reply_msgid);
  fields::put_number(out, order.serial);
  // An order of an older tarneler has no sets: code page 437.
  if (order.charset != Charset::CP437 || order.board != Charset::CP437) {
    fields::put_text(out, charset_name(order.charset));
    fields::put_text(out, charset_name(order.board));
  }
  return out;
}

std::optional<ReceiptOrder> parse_receipt_order(std::string_view text) {
  fields::Reader in(text);
  ReceiptOrder order;
  order.to_name = in.text();
  order.to = read_address(in);
  order.own = read_address(in);
  order.netmail = in.text();
  order.reply_msgid = in.text();
  order.serial = std::uint32_t(in.number_up_to(0xFFFFFFFFul));
  // Text left over here has to be the two character sets, the order's own first, then the board's.
  // A pair that is CP437 twice is turned down, since receipt_order_text leaves that pair out.
  if (in.ok() && !in.at_end()) {
    std::optional<Charset> set = charset_spelled(in.text()), board = charset_spelled(in.text());
    if (!set || !board || (*set == Charset::CP437 && *board == Charset::CP437)) return std::nullopt;
    order.charset = *set;
    order.board = *board;
  }
  // Catches a field that failed to read anywhere above as well as text behind the last field, so a
  // damaged order is not half used.
  if (!in.ok() || !in.at_end()) return std::nullopt;
  return order;
}

std::vector<std::string> receipt_lines(const Plan& plan, Charset into, Charset notes) {
  Converters converters;
  std::vector<std::string> lines;
  std::size_t changed = 0, moved = 0, killed = 0, failed = 0;
  for (std::size_t s = 0; s < plan.steps.size(); ++s) {
    const PlanStep& step = plan.steps[s];
    if (step.kind == PlanStep::Kind::Describe || step.kind == PlanStep::Kind::Add) {
      // A description step without a change line is neither listed nor counted.
      if (!step.change_line.empty()) {
        lines.push_back(converters.convert(step.change_line, step.charset, into));
        ++changed;
      }
      continue;
    }
    lines.push_back(converters.convert(step_outcome(step), step.charset, into));
    // Failure is tested before the kind, so a failed move counts as refused and not as moved.
    if (step.failed)
      ++failed;
    else if (step.kind == PlanStep::Kind::Move)
      ++moved;
    else
      ++killed;
  }
  for (const std::string& line : plan.notes.refused) lines.push_back(converters.convert(line, notes, into));
  for (const std::string& line : plan.notes.unanswered) lines.push_back(converters.convert(line, notes, into));
  // Failed steps and refused entries share one total: one failed kill and two refused entries show
  // as "3 refused", though their lines stand in different places.
  const std::size_t refused = failed + plan.notes.refused.size();
  lines.push_back(format("%zu changed, %zu moved, %zu killed, %zu refused, %zu without an answer", changed, moved,
                         killed, refused, plan.notes.unanswered.size()));
  return lines;
}

std::string receipt_message(const ReceiptOrder& order, const std::vector<std::string>& lines, std::uint32_t now) {
  std::string text;
  const Address &to = order.to, &own = order.own;
  // A message to another zone names both ends; the points travel in FMPT and TOPT.
  if (to.zone != own.zone)
    text += format("\x01INTL %u:%u/%u %u:%u/%u\n", to.zone, to.net, to.node, own.zone, own.net, own.node);
  // The literal is split because F is a hexadecimal digit: written in one piece, "\x01F" would be
  // read as a single escape.
  if (own.point != 0) text += format("\x01" "FMPT %u\n", own.point);
  if (to.point != 0) text += format("\x01TOPT %u\n", to.point);
  // The serial is written in hexadecimal here and as a binary number in the header's `fill`; both
  // come from the same order.
  text += format("\x01MSGID: %s %lx\n", address_text(own).c_str(), static_cast<unsigned long>(order.serial));
  if (!order.reply_msgid.empty()) text += format("\x01REPLY: %s\n", order.reply_msgid.c_str());
  text += format("\x01PID: tarneler %s\n", version_number());
  // The set its lines are in, as the report names its own.
  if (std::string chrs = chrs_kludge(order.charset); !chrs.empty()) text += "\x01" + chrs + "\n";
  for (const std::string& line : lines) {
    text += line;
    text += '\n';
  }
  std::string dos;
  // Each line end grows by one byte when it becomes CR LF; the 8 leaves room for the control
  // lines, of which there are at most seven.
  dos.reserve(text.size() + lines.size() + 8);
  for (char c : text) {
    if (c == '\n') dos += '\r';
    // A zero byte would end the text for the sysop's reader.
    dos += c == '\0' ? ' ' : c;
  }
  return std::string(receipt_header(order, now).raw()) + dos;
}

bool receipt_written(const ReceiptOrder& order) {
  for (const auto& entry : host::find_files(order.netmail + "*.MSG", host::Search::OrdinaryFiles)) {
    std::optional<std::string> head = host::read_raw(entry.host_path, msg_header::kSize);
    // A file that cannot be read, or is shorter than a header, cannot be recognised as the receipt
    // and is passed over.
    if (!head || head->size() < msg_header::kSize) continue;
    msg_header h;
    std::memcpy(h.bytes.data(), head->data(), msg_header::kSize);
    // All four fields must agree. The addressee is compared by its first 35 characters, since the
    // 36-byte field cannot hold a longer name with its closing zero.
    if (h.dword(msg_header::fill) == order.serial &&
        equal_ignoring_case(h.text(msg_header::fromUserName, 36), kReplyAddressee) &&
        h.text(msg_header::toUserName, 36) == std::string_view(order.to_name).substr(0, 35) &&
        h.text(msg_header::subject, 72) == kReceiptSubject)
      return true;
  }
  return false;
}

void send_receipt(Plan& plan, const JournalFile& journal, const std::function<void()>& write_journal, bool dry_run,
                  bool finishing, OutcomeSink& outcomes) {
  // The order comes back from its text form, so an unreadable one ends the run before anything is
  // written.
  std::optional<ReceiptOrder> order = parse_receipt_order(plan.receipt);
  if (!order) stop_run(Stop{StopReason::JournalNotRead, journal.shown});
  const std::string to = address_text(order->to);
  // Stopped after the receipt was out: it is not sent twice.
  if (finishing && order->serial != 0 && receipt_written(*order)) return;
  // Left before a serial is drawn and the journal written, so a dry run leaves plan.receipt as it
  // was.
  if (dry_run) {
    outcomes.note({.kind = OutcomeKind::ReceiptWouldBeWritten, .name = order->to_name, .target = to});
    return;
  }

  const std::uint32_t now = static_cast<std::uint32_t>(std::time(nullptr));
  // Drawn anew even when finishing: a serial from the earlier run was not found in the netmail
  // directory, so the new one replaces it in the journal.
  order->serial = msgid_serial(order->netmail, order->own, now);
  // Named in the journal before it can appear, so that a later run knows it when it sees it.
  plan.receipt = receipt_order_text(*order);
  write_journal();
  const std::string message = receipt_message(*order, receipt_lines(plan, order->charset, order->board), now);

  const NextMessage next = next_netmail_message(order->netmail);
  int number = next.number;
  std::string path = next.path(order->netmail, number);
  host::FileWriter out;
  // The unit stays in the journal: the next run sends the receipt.
  auto cannot_write = [&] { stop_run(failed_on(StopReason::ReceiptNotWritten, shown(path), out.error(), path)); };
  if (!out.create_new(host::resolve(path))) cannot_write();
  out.raw(message);
  if (!out.commit()) cannot_write();
  // Nothing in the message depends on its number, so when a number is taken the file already
  // written is offered again under the next one. With 32766 taken, 32767 is tried; if that is
  // taken too, the run stops.
  for (;;) {
    switch (out.publish(host::resolve(path))) {
      case host::FileWriter::Publish::Done:
        outcomes.note(
            {.kind = OutcomeKind::ReceiptWritten, .name = order->to_name, .path = shown(path), .target = to});
        return;
      case host::FileWriter::Publish::Failed:
        stop_run(failed_on(StopReason::ReceiptNotWritten, shown(path), out.error(), path));
      case host::FileWriter::Publish::Taken:
        // Another program took the number meanwhile: never over its message.
        if (number >= kHighestMessageNumber)
          stop_run(Stop{StopReason::NoMessageNumberLeft, order->netmail});
        path = next.path(order->netmail, ++number);
        break;
    }
  }
}
