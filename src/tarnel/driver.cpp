#include "tarnel/driver.h"

#include "common/banner.h"
#include "common/command_line.h"
#include "common/config.h"
#include "common/console.h"
#include "common/fatal.h"
#include "common/system_files.h"
#include "common/text.h"
#include "host/dos_file.h"
#include "host/dos_path.h"
#include "tarnel/area_report.h"
#include "tarnel/extraction.h"
#include "tarnel/options.h"
#include "tarnel/report_message.h"

namespace {

// The report is written over whatever OutFile names: never over the files the
// run depends on. (The board's file list is refused where it is opened.)
void refuse_system_files_as_report(const Config& cfg, const std::string& config_name) {
  const std::string report = host::resolve(cfg.OUTfile);
  if (host::same_file(report, host::resolve(config_name)))
    fail(format("\n\nOutput-File '%s' is the Config-File\n", shown_path(cfg.OUTfile).c_str()));
  if (auto fd_sys = f_fdsys(); fd_sys && host::same_file(report, host::resolve(*fd_sys)))
    fail(format("\n\nOutput-File '%s' is FD.SYS\n", shown_path(cfg.OUTfile).c_str()));
}

int finish(int code) { return end_run(Program::Tarnel, "\nprocess complete", code); }

}  // namespace

int run_tarnel(int argc, char** argv, std::time_t now) {
  TarnelOptions opts = read_tarnel_command_line(argc, argv);
  if (opts.long_help) {
    show_long_help(Program::Tarnel, tarnel_help);
    return 0;
  }
  if (opts.version) {
    show_version(Program::Tarnel);
    return 0;
  }
  set_quiet(opts.quiet);
  header(Program::Tarnel);
  if (opts.help) {
    show_help_screen(Program::Tarnel, tarnel_help);
    return 0;
  }

  Config cfg;
  readCfg(opts.config_name, Program::Tarnel, cfg);
  if (opts.override) cfg.days = 0x7F;
  refuse_system_files_as_report(cfg, opts.config_name);
  hidecur();

  // Without a list of all files the report comes from the areas themselves.
  const bool from_areas = cfg.XLISTfile.empty();
  if (opts.write_msg) {
    say("\nRunning in Messagemode");
    if (!process_day(cfg.days, now)) {
      say("\nToday no processday!");
      return finish(0);
    }
  } else {
    sayf("\nRunning in Log-mode - writing all to %s", shown_path(cfg.OUTfile).c_str());
  }
  SystemFiles sys;
  if (opts.write_msg || from_areas) sys = read_system_files(cfg, SystemNeeds{opts.write_msg, from_areas});

  std::uint64_t found;
  if (from_areas && opts.AREA != 0) {
    sayf("\nSearching for Area %d in its files.bbs and directory\n", opts.AREA);
    found = search_one_area(cfg, sys.files_ra, opts.AREA);
  } else if (from_areas) {
    say("\nSearching for undescribe Files in the areas' files.bbs and directories\n");
    found = search_areas(cfg, sys.files_ra);
  } else if (opts.AREA != 0) {
    sayf("\nSearching for Area %d in %s\n", opts.AREA, shown_path(cfg.XLISTfile).c_str());
    found = search_area(cfg, opts.AREA);
  } else {
    sayf("\nSearching for undescribe Files in %s\n", shown_path(cfg.XLISTfile).c_str());
    found = search_xlist(cfg);
  }
  showcur();

  if (found == 0) {
    delete_report(cfg);  // an empty report is no report
    return finish(0);
  }
  if (opts.write_msg) {
    write_message(sys, cfg, time_data());
    if (opts.kill_file) delete_report(cfg);
  }
  return finish(1);
}
