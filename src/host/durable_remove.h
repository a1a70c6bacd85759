// SPDX-License-Identifier: GPL-2.0-or-later
// Removing a file so that the removal outlasts a power failure.
#pragma once

#include <string>

namespace host {

// Deletes the file and flushes its directory to disk, so that the file
// cannot come back after a crash. True when it is gone (also when it was).
bool remove_durably(const std::string& path);

}  // namespace host
