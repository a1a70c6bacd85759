// SPDX-License-Identifier: GPL-2.0-or-later
// Message mode over a JAM or Squish netmail base (Netmail <base> JAM|Squish):
// the replies are found among the base's messages with the same tests as in
// a *.msg directory, and each is applied as one unit of work that marks it
// received in the base, writes its receipt there and, under -K, deletes it.
#pragma once

#include <string>
#include <string_view>

#include "common/base_message.h"
#include "common/system_files.h"
#include "tarneler/apply/reply_mark.h"
#include "tarneler/run.h"

// The tests of a reply, for a message of a base: to Tarnel, not received,
// for the own net and node (and zone, where the base gives one), on a point
// system for the own point (the header's, else a TOPT control line's), and
// with the password as its subject.
ReplySelection select_base_reply(const BaseMessage& m, const Address& own, std::string_view password);

// Walks the base and processes every reply in it. A base that cannot be read
// (missing, or not a sound base: truncated, cross-linked, foreign) is named
// with its reason and passed over, unchanged; gives false then.
bool search_base(TarnelerRun& run);
