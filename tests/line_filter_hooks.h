// SPDX-License-Identifier: GPL-2.0-or-later
// What only the tests of the line filter may turn.
#pragma once

namespace host::test_hooks {

// False keeps the line filter's search to the processor's base instructions,
// so that the plain scan is tried on a machine whose wide one would take over.
void allow_wide_scan(bool allow);

}  // namespace host::test_hooks
