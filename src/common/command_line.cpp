// SPDX-License-Identifier: GPL-2.0-or-later
#include "common/command_line.h"

#include "common/banner.h"
#include "common/config.h"
#include "common/console.h"
#include "common/fatal.h"
#include "common/text.h"
#include "common/version.h"

namespace {

// Turns the argument vector into a configuration name and a list of ignored options, and prints
// the help and version texts. read_arguments walks the arguments once and sorts each into a long
// option, a host path, a DOS option or a configuration name. Long options act through the setters
// of the table passed in, DOS options through the caller's reader; both can end the walk early. A
// bad long option ends the run through fail, while an unknown DOS option is collected as typed for
// the caller to report.
[[noreturn]] void unknown_option(const std::string& arg) {
  fail(format("\nUnknown option '%s' - see --help\n", shown(arg).c_str()));
}

// "-dry-run", "/Quiet", "-config=x.cfg": a long option of either program given
// with one lead-in character. Both programs know both lists, so that tarnel
// refuses "-dry-run" as tarneler does instead of sending a real report. HELP
// is left to the DOS options, whose H is the help screen.
bool spells_long_option(const std::string& text) {
  static constexpr std::string_view kEveryLongOption[] = {"version", "config",   "quiet",
                                                           "dry-run", "archives", "drop-journal"};
  // Without a '=' find gives npos, and substr then takes the whole text.
  const std::string name = text.substr(0, text.find('='));
  auto same = [&name](std::string_view long_name) {
    if (name.size() != long_name.size()) return false;
    for (std::size_t i = 0; i < name.size(); ++i)
      if (upper_ascii(name[i]) != upper_ascii(long_name[i])) return false;
    return true;
  };
  for (std::string_view o : kEveryLongOption)
    if (same(o)) return true;
  return false;
}

}  // namespace

const char* long_options_line(Program program) {
  return program == Program::Tarnel
             ? "\nLong options: --help, --version, --config=FILE, --quiet (see 'man tarnel')"
             : "\nLong options: --help, --version, --config=FILE, --quiet, --dry-run, --archives,"
               "\n              --drop-journal (see 'man tarneler')";
}

std::string ignored_option_line(const std::string& as_typed) {
  return format("\nUnknown option '%s' - ignored", shown(as_typed).c_str());
}

// The setters keep references, so the three flags must outlive the returned table. The assignment
// is also the answer: !(version = true) is false and stops the reading, quiet = true is true and
// lets it go on.
std::vector<LongOption> shared_long_options(bool& long_help, bool& version, bool& quiet) {
  return {
      {"help", false, [&long_help](const std::string&) { return !(long_help = true); }},
      {"version", false, [&version](const std::string&) { return !(version = true); }},
      {"quiet", false, [&quiet](const std::string&) { return quiet = true; }},
  };
}

// The search starts behind the first '/': "/Q" is left to the DOS options, "/etc/tarnel.cfg" is a
// path.
bool is_host_path_argument(const std::string& arg) {
  return arg.size() > 1 && arg[0] == '/' && arg.find('/', 1) != std::string::npos;
}

Arguments read_arguments(int argc, char** argv, const DosOptionReader& option,
                         const std::vector<LongOption>& long_options) {
  Arguments result;
  std::string config_name;
  bool given_as_is = false;  // host paths and --config keep their spelling
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg.starts_with("--")) {
      const std::size_t eq = arg.find('=');
      // The name starts at 2, so its length is eq - 2: in "--config=x" the '=' is at 8, which
      // gives the six letters of "config".
      const std::string name = arg.substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
      const std::string value = eq == std::string::npos ? std::string() : arg.substr(eq + 1);
      if (name == "config") {
        if (eq == std::string::npos || value.empty())
          fail("\nOption '--config' needs a file: --config=FILE\n");
        config_name = value;
        given_as_is = true;
        continue;
      }
      const LongOption* known = nullptr;
      // The '=' must agree with takes_value: "--quiet=1" is refused as unknown, and so is a bare
      // name that needs a value.
      for (const LongOption& o : long_options)
        if (name == o.name && (eq != std::string::npos) == o.takes_value) known = &o;
      if (!known) unknown_option(arg);
      if (!known->set(value)) break;
      continue;
    }
    // Tested before the upper-casing below, which would spoil the path's spelling, and before its
    // '/' is taken for an option's lead-in.
    if (is_host_path_argument(arg)) {
      config_name = arg;
      given_as_is = true;
      continue;
    }
    const std::string as_typed = arg;
    for (char& c : arg) c = upper_ascii(c);
    if (!arg.empty() && (arg[0] == '-' || arg[0] == '/')) {
      const std::string text = arg.substr(1);
      if (spells_long_option(text)) unknown_option(as_typed);
      const DosOption did = option(text, as_typed.substr(1));
      if (did == DosOption::Stop) break;
      if (did == DosOption::Unknown) result.ignored.push_back(as_typed);
    } else {
      // Already upper-cased here; clearing the flag lets fancy() capitalise it at the end, even
      // when an earlier name was a host path.
      config_name = arg;
      given_as_is = false;
    }
  }
  // An empty last argument also ends up here, as it replaces any earlier name.
  if (config_name.empty()) result.config_name = "Tarnel.Cfg";
  else result.config_name = given_as_is ? config_name : fancy(config_name);
  return result;
}

// The array must end with a null pointer, which stops the loop.
void show_long_help(Program program, const char* const* help) {
  for (const char* const* line = help; *line; ++line) say(*line);
  say(long_options_line(program));
  say("\n");
}

void show_help_screen(Program program, const char* const* help) {
  for (const char* const* line = help; *line; ++line) say_error(*line);
  say_error(long_options_line(program));
  end_str(program);
}

void show_version(Program program) {
  if (program == Program::Tarnel)
    sayf("tarnel %s\nReports the files of a FidoNet board that still carry a placeholder description.\n",
         version_number());
  else
    sayf("tarneler %s\nApplies the sysop's replies and other systems' file lists to a FidoNet board's files.\n",
         version_number());
}
