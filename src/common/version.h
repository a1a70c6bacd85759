// SPDX-License-Identifier: GPL-2.0-or-later
// The version of both programs: the banners show it, the report's PID line and
// --version carry its number.
#pragma once

extern const char* const VERSION;  // "V 1.20"

// The number alone: "1.20".
inline const char* version_number() { return VERSION + 2; }
