// SPDX-License-Identifier: GPL-2.0-or-later
// The run of the reply processor, from the command line to the exit code.
#pragma once

#include "tarneler/run.h"

// Reads the command line, draws the banner and reads the system files and the
// configuration into `run`. False when the help screen was shown instead
// (the run then ends with code 0). Failures arrive as Fatal.
bool start_tarneler(TarnelerRun& run, int argc, char** argv);

// The whole run: start_tarneler; the board's lock (another run working on it
// ends this one); the temporary files and the unfinished work of an
// interrupted run; then the chosen mode. Gives the exit code.
int run_tarneler(TarnelerRun& run, int argc, char** argv);
// The part of it after start_tarneler.
int run_started_tarneler(TarnelerRun& run);
