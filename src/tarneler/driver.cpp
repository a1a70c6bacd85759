#include "tarneler/driver.h"

#include <new>

#include "common/banner.h"
#include "common/command_line.h"
#include "common/console.h"
#include "common/fatal.h"
#include "tarneler/files_bbs.h"

namespace {

void display_help() {
  for (const char* const* line = tarneler_help; *line; ++line) say_error(*line);
  end_str(Program::Tarneler);
}

}  // namespace

bool start_tarneler(TarnelerRun& run, int argc, char** argv) {
  run.opts = read_tarneler_command_line(argc, argv);
  if (run.opts.long_help || run.opts.version) {
    if (run.opts.long_help) show_long_help(Program::Tarneler, tarneler_help);
    else show_version(Program::Tarneler);
    return false;
  }
  set_quiet(run.opts.quiet);
  header(Program::Tarneler);
  if (run.opts.help) {
    display_help();
    return false;
  }
  // The command line's lists come first; FromList lines are appended behind them.
  for (const std::string& list : run.opts.lists) add_foreign_list(run.cfg, list);
  run.sys = check_environment(Program::Tarneler);
  readCfg(run.opts.config_name, Program::Tarneler, run.cfg);
  const bool reads_report = run.opts.fromlist || run.opts.archives;
  if (!reads_report && run.cfg.password.empty())
    sayf("\nNo Password in %s - no reply can match", run.opts.config_name.c_str());
  return true;
}

int run_tarneler(TarnelerRun& run, int argc, char** argv) {
  if (!start_tarneler(run, argc, argv)) return 0;
  hidecur();
  // --archives reads the report as foreign list mode does, and goes before the lists when -F is given too.
  return run.opts.fromlist || run.opts.archives ? run_foreign_list_mode(run) : run_message_mode(run);
}

void save_moved_lines(TarnelerRun& run) {
  if (run.moved.empty()) return;
  say("\nAdding the lines of the moved files to their target areas before ending");
  // Each attempt takes at least one target area out of the list.
  while (!run.moved.empty()) {
    try {
      update_files_bbs(run.moved, run.sys.files_ra);
    } catch (const Fatal& f) {
      say(f.text);
    } catch (const std::bad_alloc&) {
      say("\nOut of memory - cannot allocate!\n");
    }
  }
}
