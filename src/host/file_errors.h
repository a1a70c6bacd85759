// SPDX-License-Identifier: GPL-2.0-or-later
// Why a file could not be read, written or moved: the system's error
// numbers and the programs' own reasons, in words for the console.
#pragma once

#include <string>

namespace host {

// Reasons of the programs' own, beside the system's error numbers: a file is
// rewritten through a symbolic link only when the link leads to a file in
// its own directory, and bytes are written in place through no link at all.
inline constexpr int kLinkLeadsOut = 0x10001;
inline constexpr int kSymbolicLink = 0x10002;

// The system's text for an error number that the readers and writers give
// ("No such file or directory"); "unknown error" for 0.
std::string error_text(int error);
// True for the error of a path whose file or one of whose directories does not exist.
bool is_not_found(int error);

}  // namespace host
