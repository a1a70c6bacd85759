#include "tarneler/options.h"

#include "common/command_line.h"
#include "common/text.h"

const char* const tarneler_help[] = {
    "\nHelp-Screen:",
    "\n------------",
    "\n",
    "\nAvailable Options:",
    "\n",
    "\n'-K'     - Kill message after process (only in Messagemode)",
    "\n",
    "\n'-F'                      - force TARNELER to run in foreign list",
    "\n                            mode. You must define some list with",
    "\n                            'FromList' in CFG file.",
    "\n'-F[drive][path][list]'   - TARNELER runs in foreign list mode",
    "\n                            including the given List to these",
    "\n                            already defined in CFG file.\n                            e.g.: -FC:\\LIST\\04560007.LST",
    "\n'-NOEXT'                  - ignore extension of filename in",
    "\n                            foreign list. ",
    "\n                            e.g: 'THISFILE.ARC' and 'THISFILE.ZIP'",
    "\n                                 would be the same for Tarneler",
    "\n",
    nullptr,
};

void mod_system(TarnelerOptions& opts, const std::string& option) {
  if (option.empty()) return;
  switch (option[0]) {
    case '?':
    case 'H': opts.help = true; break;
    case 'F':
      opts.fromlist = true;
      if (option.size() > 1) opts.lists.push_back(fancy(option.substr(1)));
      break;
    case 'K': opts.killmessage = true; break;
    case 'N':
      if (option == "NOEXT") opts.noext = true;
      break;
    default: break;
  }
}

TarnelerOptions read_tarneler_command_line(int argc, char** argv) {
  TarnelerOptions opts;
  std::vector<LongOption> long_options = shared_long_options(opts.long_help, opts.version, opts.quiet);
  long_options.push_back({"dry-run", false, [&](const std::string&) { return opts.dry_run = true; }});
  long_options.push_back({"archives", false, [&](const std::string&) { return opts.archives = true; }});
  long_options.push_back({"drop-journal", false, [&](const std::string&) { return opts.drop_journal = true; }});
  opts.config_name = read_arguments(
      argc, argv,
      [&](const std::string& option) {
        mod_system(opts, option);
        return !opts.help;
      },
      long_options);
  return opts;
}
