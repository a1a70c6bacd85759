// SPDX-License-Identifier: GPL-2.0-or-later
// The command line as both programs read it.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

// A long option: "--name", or "--name=VALUE" when it takes a value.
struct LongOption {
  const char* name;  // without the "--"
  bool takes_value;
  // Gets the value (empty for an option without one); false stops the reading.
  std::function<bool(const std::string& value)> set;
};

// What a DOS option did.
enum class DosOption {
  Taken,    // changed the run settings
  Unknown,  // no option of this program: ignored, and named after the banner
  Stop,     // a help letter: nothing behind it is read
};

// A DOS option: the argument without its lead-in, upper-cased (A-Z only),
// and the same text as it was typed.
using DosOptionReader = std::function<DosOption(const std::string& upper, const std::string& as_typed)>;

struct Arguments {
  std::string config_name;           // "Tarnel.Cfg" when no argument names one
  std::vector<std::string> ignored;  // unknown DOS options, as typed
};

// Reads the arguments after the program name:
// - "--name[=VALUE]" is a long option of `long_options`, or "--config=FILE",
//   which names the configuration file as given; any other ends the run with
//   "Unknown option" before anything is read;
// - an argument that begins with '/' and holds a second '/' is a host path:
//   the configuration file, as given;
// - "-name" or "/name" that spells a long option of either program (any case,
//   "=VALUE" or not) ends the run as an unknown long option does, whatever
//   letter it begins with: a long option mistyped with one dash must not run
//   for real; "-HELP" alone stays the help screen of the DOS options;
// - any other argument is upper-cased (A-Z only); one that begins with '-' or
//   '/' goes without that lead-in to `option`; the rest name the
//   configuration file, capitalised.
// The last name given wins.
Arguments read_arguments(int argc, char** argv, const DosOptionReader& option,
                         const std::vector<LongOption>& long_options);

// The console line of an unknown DOS option that was ignored.
std::string ignored_option_line(const std::string& as_typed);

// --help, --version and --quiet, which both programs take, setting the given fields.
std::vector<LongOption> shared_long_options(bool& long_help, bool& version, bool& quiet);

// True for an argument that is a host path rather than a DOS option: "/etc/tarnel.cfg".
bool is_host_path_argument(const std::string& arg);

enum class Program;

// The line (two for tarneler, to fit 80 columns) that names the long
// options, below both help screens.
const char* long_options_line(Program program);

// --help: the lines of the help screen, then one line naming the long options,
// all on standard output and without the banner.
void show_long_help(Program program, const char* const* help);

// -? or -H: the help screen and the line of the long options on standard
// error, below the banner, and the closing credit.
void show_help_screen(Program program, const char* const* help);

// --version: "tarnel 1.20" and one line of what the program is.
void show_version(Program program);
