// The console banner, the closing credit and the cursor of both programs.
#pragma once

#include <string>

#include "common/config.h"

void header(Program program);   // clears the screen and draws the title window
void end_str(Program program);  // the two-line closing credit of an orderly end
void hidecur();
void showcur();

// The text in the title window: title, version and author credit.
std::string banner_title(Program program);
