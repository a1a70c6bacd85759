// SPDX-License-Identifier: GPL-2.0-or-later
// The name of a description read's outcome, for readable test comparisons.
#pragma once

#include <string>

#include "tarneler/adoption/diz_read.h"

inline std::string outcome_name(DizOutcome o) {
  switch (o) {
    case DizOutcome::Found: return "Found";
    case DizOutcome::None: return "None";
    case DizOutcome::Missing: return "Missing";
    case DizOutcome::NotArchive: return "NotArchive";
    case DizOutcome::Encrypted: return "Encrypted";
    case DizOutcome::Damaged: return "Damaged";
    case DizOutcome::TooLarge: return "TooLarge";
    case DizOutcome::NeedsArj: return "NeedsArj";
  }
  return "?";
}
