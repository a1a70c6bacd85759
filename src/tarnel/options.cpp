// SPDX-License-Identifier: GPL-2.0-or-later
#include "tarnel/options.h"

#include "common/command_line.h"
#include "common/text.h"

// Turns the command line into a TarnelOptions: read_arguments hands each letter option to
// mod_system, which sets the fields, and the lambda translates its answer into whether reading
// goes on.
const char* const tarnel_help[] = {
    "\nHelp-Screen:",
    "\n------------",
    "\n",
    "\nAvailable Options:",
    "\n",
    "\n         - no options will force TARNEL to run in Messagemode",
    "\n'-L'     - TARNEL will create an Outfile using 'OUTFile' in CFG-File",
    "\n'-Axx'   - xx is an Areanumber you want in your Message or Outfile",
    "\n'-O'     - overrides Processday if running in Messagmode",
    nullptr,
};

// Only the first character picks the option, so "LX" acts as "L"; an empty string matches no case
// and gives false.
bool mod_system(TarnelOptions& opts, const char* option) {
  switch (option[0]) {
    case '?':
    case 'H': opts.help = true; return true;
    // The number starts behind the letter: "A12" passes "12".
    case 'A': opts.AREA = read_number16(option + 1); return true;
    case 'L': opts.write_msg = opts.kill_file = false; return true;
    case 'O': opts.override = true; return true;
    default: return false;
  }
}

TarnelOptions read_tarnel_command_line(int argc, char** argv) {
  TarnelOptions opts;
  const std::vector<LongOption> long_options = shared_long_options(opts.long_help, opts.version, opts.quiet);
  Arguments args = read_arguments(
      argc, argv,
      [&](const std::string& option, const std::string&) {
        if (!mod_system(opts, option.c_str())) return DosOption::Unknown;
        // help turns true only at '?' or 'H', so options before that letter have already been
        // applied.
        return opts.help ? DosOption::Stop : DosOption::Taken;
      },
      long_options);
  opts.config_name = std::move(args.config_name);
  opts.ignored = std::move(args.ignored);
  return opts;
}
