// SPDX-License-Identifier: GPL-2.0-or-later
// The programs' own temporary files: the new text of a file written beside
// it under a name of their own until it takes the file's place, and the
// leftovers of a killed run cleared away by that name.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

namespace host {

// The programs' own temporary files (written by FileWriter and put_copy):
// ".NAME.tarnel-tmp-" and six letters or digits, NAME being the target's
// name. No other name has this form.
bool is_temporary_name(std::string_view name);

// Removes the programs' temporary files that a killed run left in the
// directory `host_dir` (not below it): regular files whose name is a
// temporary name, nothing else. Gives the number removed. Only safe while no
// other run can be writing there (with the run lock held).
int remove_stale_temporaries(const std::string& host_dir);
// The same for the temporary files of the one file `host_path` (its
// earlier runs' leftovers): safe while its writer's lock is held.
int remove_stale_temporaries_of(const std::string& host_path);

// For the host's writers: a new, empty temporary file beside `path`, with the
// permission bits `mode`, its name in `temp` and remembered for an ending
// signal (see remember_temporary()); -1 with errno set when none could be made.
int make_temp_beside(const std::string& path, mode_t mode, std::string& temp);
// Deletes a temporary file that is no longer wanted, and forgets it.
void drop_temp(const std::string& path);

}  // namespace host
