// SPDX-License-Identifier: GPL-2.0-or-later
// The run of the report generator, from the command line to the exit code.
#pragma once

#include <ctime>

// Gives the exit code: 0 nothing to report, 1 a report was made. Failures
// arrive as Fatal.
int run_tarnel(int argc, char** argv, std::time_t now);
