// SPDX-License-Identifier: GPL-2.0-or-later
// A unit's context whose records go to the console in the drivers' words,
// for the tests that read what a unit did from the console.
#pragma once

#include "tarneler/apply/unit_of_work.h"
#include "tarneler/outcome_console.h"

inline ApplyContext worded(ApplyContext how) {
  static ConsoleOutcomes words;
  how.outcomes = &words;
  return how;
}
