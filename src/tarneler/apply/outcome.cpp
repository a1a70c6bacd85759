// SPDX-License-Identifier: GPL-2.0-or-later
#include "tarneler/apply/outcome.h"

#include <new>
#include <utility>

#include "host/dos_path.h"
#include "host/file_errors.h"

Stop failed_on(StopReason reason, std::string path, int error, std::string_view looked_up) {
  const std::string_view opened = looked_up.empty() ? std::string_view(path) : looked_up;
  Stop stop{reason, std::move(path), error, {}};
  // A host path is where it was looked for already.
  if (host::is_not_found(error) && !opened.starts_with('/')) stop.looked_for = host::resolve(opened);
  return stop;
}

namespace {

class NoOutcomes final : public OutcomeSink {
 public:
  void note(const OutcomeRecord&) override {}
};

}  // namespace

OutcomeSink& no_outcomes() {
  // Built on the first call and kept until the program ends, so the reference stays valid; holding
  // no state, it can be shared by callers.
  static NoOutcomes none;
  return none;
}

void stop_run(Stop stop) { throw Stopping{std::move(stop)}; }

// Turns a Stopping thrown anywhere below `work`, or memory running out, into a returned stop; any
// other exception passes through to the caller.
Stop until_stopped(const std::function<void()>& work) {
  try {
    work();
  } catch (Stopping& stopping) {
    return std::move(stopping.stop);
  } catch (const std::bad_alloc&) {
    return Stop{StopReason::OutOfMemory};
  }
  // The reason is None here, so the result tests false.
  return {};
}
