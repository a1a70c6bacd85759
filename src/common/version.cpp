// SPDX-License-Identifier: GPL-2.0-or-later
#include "common/version.h"

// The number is the project's, from the build (CMakeLists.txt).
const char* const VERSION = "V " TARNEL_VERSION;
