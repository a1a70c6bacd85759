// SPDX-License-Identifier: GPL-2.0-or-later
// The locks that keep runs of the two programs on one board from meeting each
// other's temporary files: a run that writes holds the lock of the place it
// writes to, and tarneler removes what an interrupted run left there only
// while it holds that lock itself.
#pragma once

#include <string>
#include <string_view>

#include "host/run_lock.h"

// The lock file of the report file: TARNEL.LCK in the report's directory (a
// DOS or host path, as OutFile gives it). tarnel holds it while it writes the
// report and its message.
std::string report_lock_path(std::string_view OUTfile);

// True when `path` names the report's own lock file, which a report must not replace.
bool is_report_lock(std::string_view OUTfile);

// Takes `lock` on the lock file at the DOS path `path`. While another run holds
// it, waits for it as long as host::lock_wait_seconds() allows, saying so once;
// ends the run with "\nAnother <holder> is working on <working_on> - try later"
// when it stays held. False when the file cannot be a lock (its directory is
// missing, a directory has its name): the caller decides.
bool take_run_lock(host::RunLock& lock, const std::string& path, std::string_view holder,
                   const std::string& working_on);
