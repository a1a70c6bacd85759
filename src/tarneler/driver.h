// The run of the reply processor, from the command line to the exit code.
#pragma once

#include "tarneler/run.h"

// Reads the command line, draws the banner and reads the system files and the
// configuration into `run`. False when the help screen was shown instead
// (the run then ends with code 0). Failures arrive as Fatal.
bool start_tarneler(TarnelerRun& run, int argc, char** argv);

// The whole run: start_tarneler, then the chosen mode. Gives the exit code.
int run_tarneler(TarnelerRun& run, int argc, char** argv);

// After a failure: the files moved in the run have left their source areas'
// files.bbs, so their lines go to their target areas before the program
// ends. Prints a failure of its own and goes on with the other areas.
void save_moved_lines(TarnelerRun& run);
