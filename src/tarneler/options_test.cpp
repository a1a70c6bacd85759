// SPDX-License-Identifier: GPL-2.0-or-later
#include "tarneler/options.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Checks the command-line reader against a table of argument lists and the options each should
// give. read builds the argument vector a program would receive, with the program's name in front,
// and the test compares the resulting fields row by row. The vector points into the strings of
// args, which read holds by value, so they stay alive until the reader returns.
TarnelerOptions read(std::vector<std::string> args) {
  std::vector<char*> argv{const_cast<char*>("tarneler")};
  for (auto& a : args) argv.push_back(a.data());
  return read_tarneler_command_line(int(argv.size()), argv.data());
}

TEST(TarnelerCommandLine, OptionsAndConfigurationName) {
  // A list must be joined to its letter: '-F' followed by a separate 'C:\LIST\X.LST' gives no list
  // and makes that path the configuration name. Of two names the last one holds, so first.cfg and
  // my.cfg give My.Cfg.
  const struct {
    std::vector<std::string> args;
    bool fromlist, killmessage, noext, help;
    std::vector<std::string> lists;
    std::string config_name;
  } cases[] = {
      {{}, false, false, false, false, {}, "Tarnel.Cfg"},
      {{"-f"}, true, false, false, false, {}, "Tarnel.Cfg"},
      {{"/F"}, true, false, false, false, {}, "Tarnel.Cfg"},
      {{"-k"}, false, true, false, false, {}, "Tarnel.Cfg"},
      {{"/KILL"}, false, true, false, false, {}, "Tarnel.Cfg"},
      {{"-KEEP"}, false, true, false, false, {}, "Tarnel.Cfg"},
      {{"-noext"}, false, false, true, false, {}, "Tarnel.Cfg"},
      {{"/NOEXT"}, false, false, true, false, {}, "Tarnel.Cfg"},
      {{"-NOEXTRA", "-N", "-X", "-", "/"}, false, false, false, false, {}, "Tarnel.Cfg"},
      {{"-Fc:\\list\\x.lst"}, true, false, false, false, {"C:\\List\\X.Lst"}, "Tarnel.Cfg"},
      {{"-FA.LST", "/fb.lst"}, true, false, false, false, {"A.Lst", "B.Lst"}, "Tarnel.Cfg"},
      {{"-F", "C:\\LIST\\X.LST"}, true, false, false, false, {}, "C:\\List\\X.Lst"},
      {{"first.cfg", "my.cfg"}, false, false, false, false, {}, "My.Cfg"},
      {{"-K", "-F", "-NOEXT"}, true, true, true, false, {}, "Tarnel.Cfg"},
      // A help letter stops the reading: nothing behind it takes effect.
      {{"-?", "-F", "my.cfg"}, false, false, false, true, {}, "Tarnel.Cfg"},
      {{"-K", "/h", "-F"}, false, true, false, true, {}, "Tarnel.Cfg"},
      {{"-HELP"}, false, false, false, true, {}, "Tarnel.Cfg"},
  };
  for (const auto& c : cases) {
    // The joined arguments are printed with a failed check, to tell which row it belongs to.
    std::string shown;
    for (const auto& a : c.args) shown += a + " ";
    TarnelerOptions o = read(c.args);
    EXPECT_EQ(o.fromlist, c.fromlist) << shown;
    EXPECT_EQ(o.killmessage, c.killmessage) << shown;
    EXPECT_EQ(o.noext, c.noext) << shown;
    EXPECT_EQ(o.help, c.help) << shown;
    EXPECT_EQ(o.lists, c.lists) << shown;
    EXPECT_EQ(o.config_name, c.config_name) << shown;
  }
}

}  // namespace
