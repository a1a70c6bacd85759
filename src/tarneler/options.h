// SPDX-License-Identifier: GPL-2.0-or-later
// The command line of the reply processor.
#pragma once

#include <string>
#include <vector>

struct TarnelerOptions {
  bool fromlist = false;     // -F: foreign list mode
  bool killmessage = false;  // -K: delete each reply after processing
  bool noext = false;        // -NOEXT: compare names without extension in foreign lists
  bool help = false;         // -? or -H
  bool long_help = false;    // --help: the help text on standard output, without the banner
  bool version = false;      // --version
  bool quiet = false;        // --quiet: no progress counters
  bool dry_run = false;      // --dry-run: show what would be done, change nothing
  bool archives = false;     // --archives: descriptions from the archives' FILE_ID.DIZ
  bool drop_journal = false; // --drop-journal: move a journal that cannot be finished aside
  std::vector<std::string> lists;  // -F<list>, in command-line order, capitalised
  std::string config_name;   // "Tarnel.Cfg" unless an argument names another
  std::vector<std::string> ignored;  // unknown options, as typed
};

// Reads the arguments after the program name; stops at a help letter.
TarnelerOptions read_tarneler_command_line(int argc, char** argv);

// One option, without its lead-in character, already upper-cased, and as it
// was typed. False for an option that names none of the program's.
bool mod_system(TarnelerOptions& opts, const std::string& option, const std::string& as_typed);

// The 18 lines of the help screen, ended by nullptr.
extern const char* const tarneler_help[];
