// SPDX-License-Identifier: GPL-2.0-or-later
// The reason that a console line gives when a file could not be opened,
// read or written: the system's words, and for a DOS path that does not
// exist also the host path it was looked for at, so that a drive without its
// TARNEL_DRIVE_ variable is seen at once.
#pragma once

#include <string>
#include <string_view>

// "Permission denied"; "No such file or directory - looked for at
// /srv/bbs/BBS/ALLFILES.LST" for a DOS path. `error` is the host's error
// number of the failure (the error() of the host's file objects).
std::string failure_reason(std::string_view path, int error);

namespace host {
class TextReader;
}
// Why `in` did not open `path`: for a FIFO or a device "is a FIFO, not a
// list" (`what` names what was to be read there), else as failure_reason().
std::string open_failure_reason(std::string_view path, const host::TextReader& in, std::string_view what);
