// SPDX-License-Identifier: GPL-2.0-or-later
// The receipt of a reply (configuration: Receipt Yes): a netmail from Tarnel
// back to the reply's sender, at the address the reply came from, that lists
// in the console's words what the reply changed, what was refused and which
// file lines had no answer. It is the last step of the reply's unit of work
// and is named in its journal, so that it goes out once, also when a run was
// stopped and the next one finished the unit.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/charset.h"
#include "common/msg_header.h"
#include "common/system_files.h"
#include "tarneler/apply/outcome.h"

struct Plan;
struct JournalFile;

inline constexpr std::string_view kReceiptSubject = "What tarneler did with your reply";

// To whom and from where the receipt goes; fixed when the reply is planned.
struct ReceiptOrder {
  std::string to_name;      // the reply's sender
  Address to;               // where the reply came from
  Address own;              // where it went: this system
  std::string netmail;      // the netmail directory (DOS path, ending with a backslash)
  std::string reply_msgid;  // the reply's MSGID, for the REPLY line; empty when it had none
  std::uint32_t serial = 0; // the receipt's MSGID serial once taken; 0 before
  Charset charset = Charset::CP437;  // the receipt's: the reply's (its CHRS line), else the board's
  Charset board = Charset::CP437;    // the set the console lines of refusals are in
};

// The order for the reply with `header`, whose body is at `host_path` (shown
// as `reply`): its sender, at the address message mode read into `addresses`.
// A receipt goes only to a plausible sender: zone, net and node from the one
// INTL line, else from the origin of the reply's MSGID, else the header's net
// and node in the own zone; the point from the one FMPT line, else the
// MSGID's; zone and net never 0; a name that is not empty and holds no
// control byte. Nothing when the sender is not so; `outcomes` gets why, and
// where the address came from when not from INTL.
std::optional<ReceiptOrder> order_receipt(const msg_header& header, const std::string& host_path,
                                          const SystemFiles& sys, const MessageAddresses& addresses,
                                          std::string_view reply, OutcomeSink& outcomes);

// The origin of a MSGID value ("2:241/123.4@fidonet 1a2b"): the address its
// first word gives as zone:net/node[.point][@domain]; nothing for any other.
std::optional<Address> msgid_origin(std::string_view msgid);

// The order as one text for the journal, and back (nothing when it is not one).
std::string receipt_order_text(const ReceiptOrder& order);
std::optional<ReceiptOrder> parse_receipt_order(std::string_view text);

// The receipt's text lines, from the plan once its steps were carried out:
// every change line, move and kill in step order, then every refusal, every
// file line without an answer, and one line of counts; all in `into`, from
// the sets of their areas, the refusals and lines without an answer from `notes`.
std::vector<std::string> receipt_lines(const Plan& plan, Charset into = Charset::CP437,
                                       Charset notes = Charset::CP437);

// The whole message: header and body, written at `now` with the order's serial.
std::string receipt_message(const ReceiptOrder& order, const std::vector<std::string>& lines, std::uint32_t now);

// True when the netmail directory holds the receipt of `order` (its serial) already.
bool receipt_written(const ReceiptOrder& order);

// The last step of a reply's unit: takes the receipt's serial and names it in
// the journal, then writes the receipt as a new message. Finishing a stopped
// unit, a receipt already written is not written again. A dry run only says
// that one would be written.
// `write_journal` puts the plan, with the serial, into the journal.
void send_receipt(Plan& plan, const JournalFile& journal, const std::function<void()>& write_journal, bool dry_run,
                  bool finishing, OutcomeSink& outcomes);
