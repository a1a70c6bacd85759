// Reading a whole DOS text file with every read checked, for files that are
// rewritten from what was read: a read error taken for the end of the text
// would write back a file cut short.
#pragma once

#include <optional>
#include <string>

namespace host {

// The text of a regular file under the DOS rules (CR bytes dropped, a Ctrl-Z
// ends the text); nothing when it cannot be opened or a read fails.
std::optional<std::string> read_dos_text(const std::string& path);

// True when something of that name exists on the host (a file, a directory,
// anything); a dangling link counts as existing.
bool name_exists(const std::string& path);

}  // namespace host
