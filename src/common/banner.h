// The console banner, the closing credit and the cursor of both programs.
#pragma once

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

// The text in the title window: title, version and author credit.
std::string banner_title(Program program);
