// SPDX-License-Identifier: GPL-2.0-or-later
// The console's words for what the apply engine did: each record said as
// the programs have always said it, and a stop turned into the failure that
// ends the run.
#pragma once

#include <string>

#include "tarneler/apply/outcome.h"

// Says a record on the console.
void say_outcome(const OutcomeRecord& record);

// The console text of the failure a stop ends the run with.
std::string stop_text(const Stop& stop);
// Ends the run with it (exit code 2); nothing when `stop` is none.
void end_on(const Stop& stop);

// The drivers' sink: every record said as it comes.
class ConsoleOutcomes final : public OutcomeSink {
 public:
  void note(const OutcomeRecord& record) override { say_outcome(record); }
};
