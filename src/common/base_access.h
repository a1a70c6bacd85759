// SPDX-License-Identifier: GPL-2.0-or-later
// How a run meets a JAM or Squish message base that a tosser or an editor
// may be changing at the same moment: it waits for the base's lock as it
// waits for its own lock file, saying so once, and a base that stays held,
// or that is not a sound base, ends the run with one line that names it.
#pragma once

#include <functional>
#include <string>

#include "common/base_message.h"

// Runs `change` (a change of one base, which takes the base's lock itself)
// with no wait first. When another program holds the base, says once
// "\nWaiting up to %d seconds for the message base %s" and runs it again,
// waiting as long as host::lock_wait_seconds() allows. Gives the last status.
base::Status change_base_waiting(const std::string& shown_base,
                                 const std::function<base::Status(int wait_seconds)>& change);

// The console line that ends the run for a status that is not ok:
// "\nThe message base %s is in use - try later" while another program holds
// it, else a line that names the base, the file and the reason.
std::string base_failure_line(const std::string& shown_base, const base::Status& status);

// Ends the run (exit code 2) with base_failure_line().
[[noreturn]] void refuse_base(const std::string& shown_base, const base::Status& status);
