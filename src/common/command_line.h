// The command line as both programs read it.
#pragma once

#include <functional>
#include <string>
#include <vector>

// A long option: "--name", or "--name=VALUE" when it takes a value.
struct LongOption {
  const char* name;  // without the "--"
  bool takes_value;
  // Gets the value (empty for an option without one); false stops the reading.
  std::function<bool(const std::string& value)> set;
};

// Reads the arguments after the program name:
// - "--name[=VALUE]" is a long option of `long_options`, or "--config=FILE",
//   which names the configuration file as given; any other ends the run with
//   "Unknown option" before anything is read;
// - an argument that begins with '/' and holds a second '/' is a host path:
//   the configuration file, as given;
// - any other argument is upper-cased (A-Z only); one that begins with '-' or
//   '/' goes without that lead-in to `option`, which returns false to stop the
//   reading (a help letter); the rest name the configuration file,
//   capitalised.
// The last name given wins; "Tarnel.Cfg" when none was.
std::string read_arguments(int argc, char** argv, const std::function<bool(const std::string&)>& option,
                           const std::vector<LongOption>& long_options = {});

// --help, --version and --quiet, which both programs take, setting the given fields.
std::vector<LongOption> shared_long_options(bool& long_help, bool& version, bool& quiet);

// True for an argument that is a host path rather than a DOS option: "/etc/tarnel.cfg".
bool is_host_path_argument(const std::string& arg);

enum class Program;

// --help: the lines of the help screen, then one line naming the long options,
// all on standard output and without the banner.
void show_long_help(Program program, const char* const* help);

// -? or -H: the help screen on standard error, below the banner, and the
// closing credit.
void show_help_screen(Program program, const char* const* help);

// --version: "tarnel 1.20" and one line of what the program is.
void show_version(Program program);
