// SPDX-License-Identifier: GPL-2.0-or-later
// A change of a message base while another program (a tosser, an editor)
// holds its lock: waited for as the board's own lock is, said once, and
// then left alone for a later run.
#pragma once

#include <functional>
#include <string>

#include "common/base_message.h"

// Runs `change` with no wait; when the base is in use, says "\nWaiting up to
// %d seconds for the message base %s" (once in a run) and runs it again
// waiting up to host::lock_wait_seconds(). Still in use: ends the run with
// "\nThe message base %s is in use - try later" (exit code 2). Any other
// status comes back to the caller.
base::Status change_when_free(const std::string& shown, const std::function<base::Status(int wait_seconds)>& change);

// A run starts with no wait said yet (a test runs several in one process).
void forget_base_waits();
