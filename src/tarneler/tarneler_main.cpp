// SPDX-License-Identifier: GPL-2.0-or-later
// tarneler: applies the sysop's replies and other systems' file lists to the board.
#include "common/banner.h"
#include "tarneler/driver.h"

int main(int argc, char** argv) {
  TarnelerRun run;
  return run_program(Program::Tarneler, [&] { return run_tarneler(run, argc, argv); });
}
