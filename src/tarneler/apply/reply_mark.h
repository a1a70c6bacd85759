// SPDX-License-Identifier: GPL-2.0-or-later
// The last step of a reply's unit of work: the reply marked received and,
// under -K, deleted. The unit of work is given the reply's path and does
// this itself, so that the apply engine knows nothing of message mode.
#pragma once

#include <string>
#include <string_view>

#include "common/msg_header.h"
#include "host/raw_file.h"
#include "tarneler/apply/outcome.h"

// The name a reply is addressed to, and the name its receipt comes from.
inline constexpr std::string_view kReplyAddressee = "Tarnel";

// What the tests of a reply make of a message: none, one to Tarnel at this
// system, not yet received, whose subject is not the password, or a reply.
enum class ReplySelection { NoReply, OtherSubject, Reply };

// Opens the reply for writing and reads its header into `header`; false when
// it does not open. A header cut short ends the run. Message mode opens a
// reply so before it applies it: one that cannot be marked is not applied.
bool open_for_marking(host::RawFile& file, const std::string& path, const std::string& host_path,
                      msg_header& header);

// Marks the reply received and, with `kill`, deletes it, each synced to the
// disk. A reply that is gone already was deleted by an interrupted run.
// The deletion goes to `outcomes`.
void mark_reply_received(const std::string& path, const std::string& host_path, bool kill, bool dry_run,
                         OutcomeSink& outcomes);
