// SPDX-License-Identifier: GPL-2.0-or-later
// The receipt of a reply that came in a JAM or Squish base: written into
// that base as a local netmail from Tarnel, with its reply link (JAM: its
// ReplyTo and the reply's Reply1st/ReplyNext chain; Squish: its replyto and a
// slot of the reply's replies[]). Named in the journal by its MSGID serial
// before it is written, so that a run that finishes the unit finds it there
// and only links it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/base_message.h"
#include "common/system_files.h"
#include "tarneler/apply/plan.h"
#include "tarneler/apply/receipt.h"

// The order for a reply `m` of a base (shown as `reply`): its sender at the
// address its header gives with zone and point; a header without a zone takes
// the origin of its MSGID, else the own zone. The same refusals as a stored
// message's (an empty name or one with control bytes, zone or net 0), and
// where a zone came from, go to `outcomes`.
std::optional<ReceiptOrder> order_base_receipt(const BaseMessage& m, const SystemFiles& sys, std::string_view reply,
                                               OutcomeSink& outcomes);

// The receipt as a message of the base.
BaseMessage receipt_base_message(const ReceiptOrder& order, const std::vector<std::string>& lines, std::uint32_t now);

// send_receipt (receipt.h) for a reply of a base: into plan.base_reply's base.
void send_base_receipt(Plan& plan, const JournalFile& journal, const std::function<void()>& write_journal,
                       bool dry_run, bool finishing, OutcomeSink& outcomes);
