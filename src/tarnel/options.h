// SPDX-License-Identifier: GPL-2.0-or-later
// The command line of the report generator.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct TarnelOptions {
  bool write_msg = true;   // message mode; -L gives log mode
  bool kill_file = true;   // delete the report after the message
  std::int16_t AREA = 0;   // -A<n>: one area only; 0 = all areas
  bool override = false;   // -O: every day is a process day
  bool help = false;       // -? or -H: show the help screen and stop
  bool long_help = false;  // --help: the help text on standard output, without the banner
  bool version = false;    // --version
  bool quiet = false;      // --quiet: no progress counters
  std::string config_name; // "Tarnel.Cfg" unless an argument names another
  std::vector<std::string> ignored;  // unknown option letters, as typed
};

// Reads the arguments after the program name. Stops at a help letter.
TarnelOptions read_tarnel_command_line(int argc, char** argv);

// One option, without its lead-in character, already upper-cased. False for
// a letter that names no option.
bool mod_system(TarnelOptions& opts, const char* option);

extern const char* const tarnel_help[];
