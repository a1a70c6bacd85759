// SPDX-License-Identifier: GPL-2.0-or-later
// The last steps of a unit of work whose reply is a message of a JAM or
// Squish base: the reply marked received in place and, under -K, deleted as
// the base's own tools delete. Each is found again through the base's index
// before it is written and is done only when not done yet, so that a run
// that finishes an interrupted unit finds it done; a reply that is gone (a
// packer rewrote the base meanwhile) is named and nothing is written.
#pragma once

#include <string>

#include "tarneler/apply/outcome.h"
#include "tarneler/apply/plan.h"

// Marks the reply received (JAM: the READ attribute; Squish: the received bit).
// `killing`: -K deletes it after the mark, so a reply gone from a Squish base
// is one that the interrupted run deleted already, and nothing is said.
void mark_base_reply(const std::string& what, const BaseReply& reply, bool dry_run, OutcomeSink& outcomes,
                     bool killing = false);

// -K: JAM: the DELETED attribute and one active message less, for a packer to
// remove. Squish: the frame unlinked onto the free chain and the index record
// taken out, in an order that a power cut at any write leaves for the next
// change to the base to finish.
void kill_base_reply(const std::string& what, const BaseReply& reply, bool dry_run, OutcomeSink& outcomes);
