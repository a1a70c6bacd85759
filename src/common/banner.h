// SPDX-License-Identifier: GPL-2.0-or-later
// The console banner, the closing credit and the cursor of both programs, and
// the ends of their runs.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "common/config.h"

void header(Program program);   // clears the screen and draws the title window
void end_str(Program program);  // the two-line closing credit of an orderly end
void hidecur();
void showcur();

// The orderly end of a run, the same for every kind of run: the cursor back if
// the run still hides it, the run's last message ("\nprocess complete"), the
// closing credit. Gives `code`, the exit code.
int end_run(Program program, std::string_view last_message, int code);

// A program's main: runs `run` and gives its exit code, or ends a failed run
// (a Fatal, no memory, anything unexpected) with its message, the cursor back
// and code 2. A closed console or a file size limit does not stop the run.
int run_program(Program program, const std::function<int()>& run);

// The text in the title window: title, version and author credit.
std::string banner_title(Program program);
