// SPDX-License-Identifier: GPL-2.0-or-later
// The command line of both programs: long options, host paths and the DOS options beside them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <vector>

#include "common/fatal.h"
#include "program_output.h"
#include "tarnel/options.h"
#include "tarneler/options.h"
#include "test_support.h"

namespace {

std::vector<char*> argv_of(const char* program, std::vector<std::string>& args) {
  std::vector<char*> argv{const_cast<char*>(program)};
  for (auto& a : args) argv.push_back(a.data());
  return argv;
}

std::string ignored_of(const std::vector<std::string>& ignored) {
  std::string text;
  for (const auto& arg : ignored) text += "ignored=" + arg + " ";
  return text;
}

// What a reading gave, in one line, so that one table covers both programs.
std::string tarnel_reading(std::vector<std::string> args) {
  auto argv = argv_of("tarnel", args);
  try {
    TarnelOptions o = read_tarnel_command_line(int(argv.size()), argv.data());
    return std::string(o.write_msg ? "" : "L ") + (o.AREA ? "A" + std::to_string(o.AREA) + " " : "") +
           (o.help ? "help " : "") + (o.long_help ? "--help " : "") + (o.version ? "--version " : "") +
           (o.quiet ? "--quiet " : "") + ignored_of(o.ignored) + "cfg=" + o.config_name;
  } catch (const Fatal& f) {
    return "fail:" + f.text;
  }
}

std::string tarneler_reading(std::vector<std::string> args) {
  auto argv = argv_of("tarneler", args);
  try {
    TarnelerOptions o = read_tarneler_command_line(int(argv.size()), argv.data());
    std::string lists;
    for (const auto& l : o.lists) lists += "list=" + l + " ";
    return std::string(o.fromlist ? "F " : "") + lists + (o.killmessage ? "K " : "") + (o.help ? "help " : "") +
           (o.long_help ? "--help " : "") + (o.version ? "--version " : "") + (o.quiet ? "--quiet " : "") +
           (o.dry_run ? "--dry-run " : "") + (o.archives ? "--archives " : "") + ignored_of(o.ignored) +
           "cfg=" + o.config_name;
  } catch (const Fatal& f) {
    return "fail:" + f.text;
  }
}

TEST(CommandLine, LongOptionsHostPathsAndDosOptions) {
  const std::string unknown = "fail:\nUnknown option '";
  const std::string see_help = "' - see --help\n";
  const struct {
    bool tarneler;
    std::vector<std::string> args;
    std::string reading;
  } cases[] = {
      {false, {"--quiet", "-L"}, "L --quiet cfg=Tarnel.Cfg"},
      {false, {"--help", "-L"}, "--help cfg=Tarnel.Cfg"},  // stops the reading, as -? does
      {false, {"--version"}, "--version cfg=Tarnel.Cfg"},
      {false, {"--config=/etc/tarnel/Tarnel.cfg"}, "cfg=/etc/tarnel/Tarnel.cfg"},
      {false, {"--config=c:\\bbs\\my.cfg"}, "cfg=c:\\bbs\\my.cfg"},  // used as given
      {false, {"--config=a.cfg", "b.cfg"}, "cfg=B.Cfg"},          // the last name wins
      {false, {"/etc/tarnel/tarnel.cfg", "-l"}, "L cfg=/etc/tarnel/tarnel.cfg"},
      {false, {"/home/sysop/t.cfg"}, "cfg=/home/sysop/t.cfg"},
      {false, {"/L", "/A12"}, "L A12 cfg=Tarnel.Cfg"},
      {false, {"/"}, "ignored=/ cfg=Tarnel.Cfg"},
      {false, {"-?", "--no-such"}, "help cfg=Tarnel.Cfg"},  // nothing behind a help letter is read
      {false, {"--no-such"}, unknown + "--no-such" + see_help},
      {false, {"-L", "--Quiet"}, unknown + "--Quiet" + see_help},
      {false, {"--quiet=yes"}, unknown + "--quiet=yes" + see_help},
      {false, {"--dry-run"}, unknown + "--dry-run" + see_help},  // tarneler's
      {false, {"--"}, unknown + "--" + see_help},
      {false, {"--\x1b[2J"}, unknown + "--?[2J" + see_help},
      {false, {"--config"}, "fail:\nOption '--config' needs a file: --config=FILE\n"},
      {false, {"--config="}, "fail:\nOption '--config' needs a file: --config=FILE\n"},
      {true, {"--dry-run", "--archives", "--quiet", "-K"}, "K --quiet --dry-run --archives cfg=Tarnel.Cfg"},
      {true, {"/FC:\\LISTS\\X.LST"}, "F list=C:\\Lists\\X.Lst cfg=Tarnel.Cfg"},
      {true, {"-F/srv/lists/x.lst"}, "F list=/srv/lists/x.lst cfg=Tarnel.Cfg"},  // a host path as typed
      {true, {"/f/srv/Lists/x.lst"}, "cfg=/f/srv/Lists/x.lst"},                  // a host path: the configuration
      {true, {"-fc:\\lists\\x.lst", "-f/a.lst"}, "F list=C:\\Lists\\X.Lst list=/a.lst cfg=Tarnel.Cfg"},
      {true, {"/srv/bbs/tarnel.cfg", "-F"}, "F cfg=/srv/bbs/tarnel.cfg"},
      {true, {"--help"}, "--help cfg=Tarnel.Cfg"},
      {true, {"--dryrun"}, unknown + "--dryrun" + see_help},
      {true, {"-K", "--dry-run=1"}, unknown + "--dry-run=1" + see_help},
  };
  for (const auto& c : cases) {
    std::string what;
    for (const auto& a : c.args) what += a + " ";
    EXPECT_EQ(c.tarneler ? tarneler_reading(c.args) : tarnel_reading(c.args), c.reading) << what;
  }
}

// Every long option of either program, given to either with one '-' or a '/'
// in any case, with a value or without: an unknown option, whatever letter it
// begins with, so that a mistyped long option never does a real run; only
// -HELP stays the help screen of the DOS options.
TEST(CommandLine, LongOptionSpelledWithOneLeadIn) {
  const std::vector<std::string> every_long = {"help",    "version",  "config",      "quiet",
                                               "dry-run", "archives", "drop-journal"};
  auto upper = [](std::string s) {
    for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
  };
  int checked = 0;
  for (bool tarneler : {false, true}) {
    for (const std::string& name : every_long) {
      for (const std::string& spelled : {name, upper(name), name + "=x.cfg"}) {
        for (const char* lead : {"-", "/"}) {
          const std::string arg = lead + spelled;
          const std::string got = tarneler ? tarneler_reading({"-K", arg}) : tarnel_reading({"-L", arg});
          std::string want = "fail:\nUnknown option '" + arg + "' - see --help\n";
          if (name == "help") want = tarneler ? "K help cfg=Tarnel.Cfg" : "L help cfg=Tarnel.Cfg";
          EXPECT_EQ(got, want) << (tarneler ? "tarneler " : "tarnel ") << arg;
          ++checked;
        }
      }
    }
  }
  EXPECT_EQ(checked, 84);

  const struct {
    bool tarneler;
    std::vector<std::string> args;
    std::string reading;
  } cases[] = {
      // tarnel's A is the area, but only in its own forms: a number, or nothing.
      {false, {"/A7", "-A2x"}, "A2 cfg=Tarnel.Cfg"},
      {false, {"-A"}, "cfg=Tarnel.Cfg"},  // area 0: every area
      {false, {"-archivesx"}, "cfg=Tarnel.Cfg"},
      {false, {"-X", "/z9", "-"}, "ignored=-X ignored=/z9 ignored=- cfg=Tarnel.Cfg"},
      {false, {"-Lx", "-OVERRIDE", "-HELPME"}, "L help cfg=Tarnel.Cfg"},
      {true, {"-X", "-NOEXTRA", "-N", "/"}, "ignored=-X ignored=-NOEXTRA ignored=-N ignored=/ cfg=Tarnel.Cfg"},
      {true, {"-quietly"}, "ignored=-quietly cfg=Tarnel.Cfg"},  // spells no long option
      {true, {"-KILL", "-FORCE", "-NOEXT"}, "F list=Orce K cfg=Tarnel.Cfg"},
      {true, {"-dry_run"}, "ignored=-dry_run cfg=Tarnel.Cfg"},
  };
  for (const auto& c : cases) {
    std::string what;
    for (const auto& a : c.args) what += a + " ";
    EXPECT_EQ(c.tarneler ? tarneler_reading(c.args) : tarnel_reading(c.args), c.reading) << what;
  }
}

// "-dry-run" does no real run: it ends before the banner and before any file
// is read, as "--dry-runn" does.
TEST(CommandLine, OneDashLongOptionEndsTheRunBeforeAnything) {
  TempDir t;
  write_file(t / "Tarnel.Cfg", "this file is never opened");
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"-dry-run"}, {"/dry-run"}, {"-K", "-quiet"}, {"-F", "-Archives"}}) {
    RunResult r = run_program(TARNELER_BIN, args, t.path(), {{"FD", t.path()}});
    EXPECT_EQ(r.code, 2) << args.back();
    EXPECT_EQ(r.out, "\nUnknown option '" + args.back() + "' - see --help\n");
    EXPECT_EQ(r.err, "");
  }
  // tarnel refuses tarneler's long options too: -dry-run would otherwise send a real report.
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"/version"}, {"-O", "-dry-run"}, {"-drop-journal"}, {"-archives"}}) {
    RunResult r = run_program(TARNEL_BIN, args, t.path(), {{"FD", t.path()}});
    EXPECT_EQ(r.code, 2) << args.back();
    EXPECT_EQ(r.out, "\nUnknown option '" + args.back() + "' - see --help\n");
    EXPECT_EQ(r.err, "");
  }
}

// An unknown letter is ignored, as DOS options always were, but named below the banner.
TEST(CommandLine, UnknownLetterNamedBelowTheBanner) {
  TempDir t;
  for (const char* program : {TARNEL_BIN, TARNELER_BIN}) {
    RunResult r = run_program(program, {"-X", "missing.cfg"}, t.path(), {{"FD", t.path()}, {"RA", t.path()}});
    EXPECT_EQ(r.code, 2) << program;  // no configuration here: the run goes on until it needs one
    const std::string out = without_banner(r.out, program == std::string(TARNEL_BIN) ? Program::Tarnel : Program::Tarneler);
    EXPECT_TRUE(out.starts_with("\nUnknown option '-X' - ignored\n")) << program << out;
  }
}

// An unknown long option ends the run before the banner and before any file is
// read or changed: tarneler would otherwise process the replies and delete files.
TEST(CommandLine, UnknownLongOptionEndsTheRunBeforeAnything) {
  TempDir t;
  write_file(t / "Tarnel.Cfg", "this file is never opened");
  for (const char* program : {TARNEL_BIN, TARNELER_BIN}) {
    RunResult r = run_program(program, {"-L", "--dry-runn"}, t.path(), {{"FD", t.path()}});
    EXPECT_EQ(r.code, 2) << program;
    EXPECT_EQ(r.out, "\nUnknown option '--dry-runn' - see --help\n") << program;
    EXPECT_EQ(r.err, "") << program;
  }
}

TEST(CommandLine, HelpAndVersionOnStandardOutput) {
  TempDir t;
  RunResult r = run_program(TARNEL_BIN, {"--help"}, t.path());
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(r.out.starts_with("\nHelp-Screen:\n------------\n")) << r.out;
  EXPECT_NE(r.out.find("\n'-O'     - overrides Processday if running in Messagmode"), std::string::npos);
  EXPECT_TRUE(r.out.ends_with("\nLong options: --help, --version, --config=FILE, --quiet (see 'man tarnel')\n"))
      << r.out;

  r = run_program(TARNELER_BIN, {"--help"}, t.path());
  EXPECT_EQ(r.code, 0);
  EXPECT_NE(r.out.find("\n'-NOEXT'"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("--dry-run, --archives"), std::string::npos) << r.out;

  r = run_program(TARNEL_BIN, {"--version"}, t.path());
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out.substr(0, r.out.find('\n')), "tarnel 1.20");
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 2) << r.out;
  r = run_program(TARNELER_BIN, {"--version", "--no-such"}, t.path());
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out.substr(0, r.out.find('\n')), "tarneler 1.20");
}

}  // namespace
