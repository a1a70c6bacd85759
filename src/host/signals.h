// SPDX-License-Identifier: GPL-2.0-or-later
// What the programs do when an interrupt (Ctrl-C), SIGTERM or SIGHUP ends them.
#pragma once

namespace host {

// Registers an action to run when one of those signals is about to end the
// program; the signal then ends it as it would have (the shell sees the
// signal). The action must be async-signal-safe. A signal that the program
// was started with ignored stays ignored.
using EndingAction = void (*)();
void at_ending_signal(EndingAction action);

// A closed console (`tarneler | head`) or a file size limit must not stop a run
// halfway, between moving a file and writing its line: the writes fail, and
// the writes that matter are checked.
void keep_running_when_writes_fail();

}  // namespace host
