// SPDX-License-Identifier: GPL-2.0-or-later
// Message mode: finding the sysop's replies to the report among the stored
// netmail messages, and processing each of them.
#pragma once

#include <string>
#include <string_view>

#include "common/msg_header.h"
#include "common/system_files.h"
#include "tarneler/apply/reply_mark.h"
#include "tarneler/run.h"


// The selection of a reply: addressed to Tarnel, not yet received, for the
// own net and node, carrying the password as its subject, and by its control
// lines for the own system: an INTL line names the own zone, net and node,
// and on a point system a TOPT line names the own point. The body at
// `host_path` is read only when the header's tests pass.
bool is_reply(const msg_header& header, const std::string& host_path, const Address& own,
              std::string_view password);

// The same tests, telling a message to Tarnel at this system, not yet
// received, whose subject is not the password from other messages.
ReplySelection select_reply(const msg_header& header, const std::string& host_path, const Address& own,
                            std::string_view password);

// The message's addresses from its header and from the INTL, FMPT and TOPT
// lines of its body: every control line, wherever it stands (tossers and
// editors put MSGID, REPLY, PID, TZUTC and others in front of them, some
// behind the text), and any of the first three lines also without its 0x01.
MessageAddresses message_addresses(const msg_header& header, const std::string& host_path);

// Walks the netmail directory and processes every reply in it. A message that
// cannot be read is named and passed over; gives false when there was one.
bool search_messages(TarnelerRun& run);

// Seconds a reply without its terminating zero must stand unchanged before it
// counts as finished: a tosser writes a message in one go.
inline constexpr int kStillWritingSeconds = 5;

// Applies the reply at `path` (shown as the DOS path, opened as `host_path`) as
// one unit of work, which marks it received and, under -K, deletes it. A reply
// that asks for nothing is left unread, and so is one that may still be being
// written (no terminating zero and changed within the last few seconds, or
// changed while it was read): a later run takes it.
void process_message(const std::string& path, const std::string& host_path, TarnelerRun& run);
