// SPDX-License-Identifier: GPL-2.0-or-later
#include "tarneler/options.h"

#include "common/command_line.h"
#include "common/text.h"

// Turns the program's arguments into one TarnelerOptions and holds the text of its help screen.
// read_tarneler_command_line gives the shared argument reader a handler for each long option it
// adds and one function that passes the DOS-style letters on to mod_system. Both kinds write into
// the same opts, and the configuration name and the unknown options are moved in once the reading
// is over.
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

// For ?, H, F and K only the first letter decides, so KILL and KEEP both set killmessage; F takes
// what follows it as a list name.
bool mod_system(TarnelerOptions& opts, const std::string& option, const std::string& as_typed) {
  if (option.empty()) return false;
  switch (option[0]) {
    case '?':
    case 'H': opts.help = true; return true;
    case 'F':
      opts.fromlist = true;
      // A host path is used and shown as it was typed, as everywhere else.
      if (as_typed.size() > 1 && as_typed[1] == '/') opts.lists.push_back(as_typed.substr(1));
      else if (option.size() > 1) opts.lists.push_back(fancy(option.substr(1)));
      return true;
    case 'K': opts.killmessage = true; return true;
    case 'N':
      // N has to match in full: N alone or NOEXTRA returns false and changes nothing.
      if (option != "NOEXT") return false;
      opts.noext = true;
      return true;
    default: return false;
  }
}

TarnelerOptions read_tarneler_command_line(int argc, char** argv) {
  TarnelerOptions opts;
  std::vector<LongOption> long_options = shared_long_options(opts.long_help, opts.version, opts.quiet);
  long_options.push_back({"dry-run", false, [&](const std::string&) { return opts.dry_run = true; }});
  long_options.push_back({"archives", false, [&](const std::string&) { return opts.archives = true; }});
  long_options.push_back({"drop-journal", false, [&](const std::string&) { return opts.drop_journal = true; }});
  Arguments args = read_arguments(
      argc, argv,
      [&](const std::string& option, const std::string& as_typed) {
        if (!mod_system(opts, option, as_typed)) return DosOption::Unknown;
        // mod_system has already run here, so the help letter itself stops the reading: '-K /h -F'
        // sets killmessage and help but not fromlist.
        return opts.help ? DosOption::Stop : DosOption::Taken;
      },
      long_options);
  opts.config_name = std::move(args.config_name);
  opts.ignored = std::move(args.ignored);
  return opts;
}
