// SPDX-License-Identifier: GPL-2.0-or-later
// Message mode into a JAM or Squish netmail base: the report goes in as a
// tosser writes a local netmail, from Tarnel at the own address to the sysop
// at the same address, Private and Local, with the text of the *.msg report.
// The base's own writer keeps the order of the writes (see jam_base.h and
// squish_base.h): what is appended is synced before what points to it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/base_message.h"
#include "common/config.h"
#include "common/system_files.h"

// The report as the base will hold it: its control lines (the addresses are
// in the message's own fields, so no TOPT or FMPT), its text with CR line
// ends as a base keeps it.
BaseMessage report_base_message(const SystemFiles& sys, const Config& cfg, std::uint32_t now, std::uint32_t serial);

// The serial of a message's MSGID when it is one of ours: from Tarnel (in
// any case) at the own net and node, "MSGID: <address> <hex serial>".
std::optional<std::uint32_t> report_serial_of(const BaseMessage& m, const Address& own);

// The serial for a new MSGID of ours: `now`, or one above the highest serial
// of the messages from Tarnel at `own` that `serials` gives, whichever is higher.
std::uint32_t next_serial(std::uint32_t now, const std::vector<std::uint32_t>& serials);

// Writes the report into the base that Netmail names; gives its message
// number. A base that is not there yet is made as the tossers make one, in
// its directory; a base that is held, broken or not writable ends the run
// with the base left as it was.
int write_base_message(const SystemFiles& sys, const Config& cfg, std::uint32_t now);
