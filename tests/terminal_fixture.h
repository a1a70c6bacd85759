// SPDX-License-Identifier: GPL-2.0-or-later
// Tests fix the mode that videoinit() takes, and start from a fresh screen state.
#pragma once

#include <optional>

#include "host/terminal.h"

namespace host {

// Defined beside the screen state in host/terminal.cpp; the programs never
// call it. std::nullopt lets videoinit() detect the mode again.
void fix_terminal_mode(std::optional<TerminalMode> mode);

}  // namespace host
