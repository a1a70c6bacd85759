// SPDX-License-Identifier: GPL-2.0-or-later
// A sink that keeps the apply engine's records, for tests to look at.
#pragma once

#include <algorithm>
#include <ostream>
#include <vector>

#include "tarneler/apply/outcome.h"

class RecordedOutcomes final : public OutcomeSink {
 public:
  void note(const OutcomeRecord& record) override { records.push_back(record); }
  // The records of one kind, in order.
  std::vector<OutcomeRecord> of(OutcomeKind kind) const {
    std::vector<OutcomeRecord> some;
    std::copy_if(records.begin(), records.end(), std::back_inserter(some),
                 [&](const OutcomeRecord& r) { return r.kind == kind; });
    return some;
  }
  std::vector<OutcomeRecord> records;
};

// Shown by a failed expectation.
inline std::ostream& operator<<(std::ostream& out, const OutcomeRecord& r) {
  return out << "{kind " << int(r.kind) << " reason " << int(r.reason) << " area " << r.area << " to " << r.to_area
             << " name '" << r.name << "' what '" << r.what << "' path '" << r.path << "' target '" << r.target
             << "' old '" << r.old_text << "' new '" << r.new_text << "' error " << r.error << " count " << r.count
             << "}";
}
inline std::ostream& operator<<(std::ostream& out, const Stop& s) {
  return out << "{stop " << int(s.reason) << " path '" << s.path << "' error " << s.error << "}";
}
