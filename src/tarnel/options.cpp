#include "tarnel/options.h"

#include "common/command_line.h"
#include "common/text.h"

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

void mod_system(TarnelOptions& opts, const char* option) {
  switch (option[0]) {
    case '?':
    case 'H': opts.help = true; break;
    case 'A': opts.AREA = read_number16(option + 1); break;
    case 'L': opts.write_msg = opts.kill_file = false; break;
    case 'O': opts.override = true; break;
    default: break;
  }
}

TarnelOptions read_tarnel_command_line(int argc, char** argv) {
  TarnelOptions opts;
  const std::vector<LongOption> long_options = shared_long_options(opts.long_help, opts.version, opts.quiet);
  opts.config_name = read_arguments(
      argc, argv,
      [&](const std::string& option) {
        mod_system(opts, option.c_str());
        return !opts.help;
      },
      long_options);
  return opts;
}
