// SPDX-License-Identifier: GPL-2.0-or-later
#include "tarnel/driver.h"

#include <optional>

#include "common/banner.h"
#include "common/board_places.h"
#include "common/command_line.h"
#include "common/config.h"
#include "common/console.h"
#include "common/failure_reason.h"
#include "common/fatal.h"
#include "common/run_locks.h"
#include "common/system_files.h"
#include "common/text.h"
#include "host/dos_name_cache.h"
#include "host/file_moves.h"
#include "host/temp_files.h"
#include "host/dos_path.h"
#include "tarnel/area_report.h"
#include "tarnel/extraction.h"
#include "tarnel/options.h"
#include "tarnel/report_base.h"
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
  // Replacing the lock file would let a second run take a lock of its own.
  if (is_report_lock(cfg.OUTfile))
    fail(format("\n\nOutput-File '%s' is the lock file\n", shown_path(cfg.OUTfile).c_str()));
}

int finish(int code) { return end_run(Program::Tarnel, "\nprocess complete", code); }

// The options that only show something end the run before anything is read;
// gives their exit code.
std::optional<int> show_what_is_asked(const TarnelOptions& opts) {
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
  for (const std::string& arg : opts.ignored) say(ignored_option_line(arg));
  if (opts.help) {
    show_help_screen(Program::Tarnel, tarnel_help);
    return 0;
  }
  return std::nullopt;
}

// The configuration, refused before anything is written when the report
// would land on a file the run or the board depends on.
Config read_checked_config(const TarnelOptions& opts) {
  Config cfg;
  readCfg(opts.config_name, Program::Tarnel, cfg);
  if (opts.override) cfg.days = 0x7F;
  // An empty name would make the lock file in the current directory and fail on "''".
  if (cfg.OUTfile.empty())
    fail(format("\nNo OutFile line in %s - the report needs a file of its own\n", shown_path(opts.config_name).c_str()));
  refuse_system_files_as_report(cfg, opts.config_name);
  {
    const BoardPlaces places = known_board_places(cfg);
    refuse_report_among_board_files(cfg.OUTfile, places, ReportUse::Written);
    refuse_clashing_areas(places);
  }
  // Every file line would be passed over as described.
  if (opts.AREA == 0 && active(cfg.ADOPT).empty())
    sayf("\nNo AdoptComment in %s - no file can be found undescribed", shown_path(opts.config_name).c_str());
  return cfg;
}

// Says which mode runs; false when message mode has no processing day today.
bool announce_mode(const TarnelOptions& opts, const Config& cfg, std::time_t now) {
  if (!opts.write_msg) {
    sayf("\nRunning in Log-mode - writing all to %s", shown_path(cfg.OUTfile).c_str());
    return true;
  }
  say("\nRunning in Messagemode");
  if (process_day(cfg.days, now)) return true;
  say("\nToday no processday!");
  return false;
}

// Held while the report and the message are written, so that tarneler's
// clean-up after an interrupted run never takes this run's temporary files.
void lock_report(host::RunLock& lock, const Config& cfg) {
  // No lock file beside it: the report cannot be written there either.
  if (!take_run_lock(lock, report_lock_path(cfg.OUTfile), "tarnel", shown_path(cfg.OUTfile)))
    fail(format("\n\nCannot open '%s' Output-File: %s\n", shown_path(cfg.OUTfile).c_str(),
                failure_reason(cfg.OUTfile, lock.error()).c_str()));
  // What a killed run of ours left: only the report's own temporary files, as
  // tarneler may be writing its own beside it.
  if (int removed = host::remove_stale_temporaries_of(host::resolve(cfg.OUTfile)); removed > 0)
    sayf("\nRemoved %d temporary files of an interrupted run of %s", removed, shown_path(cfg.OUTfile).c_str());
}

// The search of one area or all, in the areas themselves or in the list of
// all files (named by `list`).
Extracted search_undescribed(const TarnelOptions& opts, const Config& cfg, const SystemFiles& sys, bool from_areas,
                             const std::string& list) {
  if (from_areas && opts.AREA != 0) {
    sayf("\nSearching for Area %d in its files.bbs and directory\n", opts.AREA);
    return search_one_area(cfg, sys.files_ra, opts.AREA);
  }
  if (from_areas) {
    say("\nSearching for undescribe Files in the areas' files.bbs and directories\n");
    return search_areas(cfg, sys.files_ra);
  }
  if (opts.AREA != 0) {
    sayf("\nSearching for Area %d in %s\n", opts.AREA, list.c_str());
    return search_area(cfg, opts.AREA);
  }
  sayf("\nSearching for undescribe Files in %s\n", list.c_str());
  return search_xlist(cfg);
}

// The report sent as a message or left as it is, and the counts said.
int finish_report(const TarnelOptions& opts, const Config& cfg, const SystemFiles& sys, const Extracted& found,
                  const std::string& list) {
  if (found.found == 0) {
    delete_report(cfg);  // an empty report is no report
  } else if (opts.write_msg) {
    // A base in place of the *.msg directory: the report goes in as a tosser writes a local netmail.
    if (cfg.netmail_kind == NetmailKind::Msg) write_message(sys, cfg, time_data());
    else write_base_message(sys, cfg, time_data());
    if (opts.kill_file) delete_report(cfg);
  }
  // Also in the quiet log of a cron job, which shows no counters.
  sayf("\nReported %lu files of %lu areas in %s", static_cast<unsigned long>(found.found),
       static_cast<unsigned long>(found.areas), list.c_str());
  // What could be read is reported; the run still must not pass for a clean one.
  if (found.unreadable > 0)
    fail(format("\n%llu area directories could not be read - the report lacks their files\n",
                static_cast<unsigned long long>(found.unreadable)));
  return finish(found.found == 0 ? 0 : 1);
}

}  // namespace

int run_tarnel(int argc, char** argv, std::time_t now) {
  TarnelOptions opts = read_tarnel_command_line(argc, argv);
  if (std::optional<int> shown = show_what_is_asked(opts)) return *shown;

  // Until the report is written the run changes no directory it looks into
  // but the report's own: each directory is read once for all its paths, the
  // parent of thousands of areas side by side not once for each area.
  std::optional<host::DirectoryCache> unit;
  unit.emplace(host::DirectoryCache::Reach::Paths);
  const Config cfg = read_checked_config(opts);
  hidecur();

  // Without a list of all files the report comes from the areas themselves.
  const bool from_areas = cfg.XLISTfile.empty();
  if (!announce_mode(opts, cfg, now)) return finish(0);
  SystemFiles sys;
  if (opts.write_msg || from_areas) sys = read_system_files(cfg, SystemNeeds{opts.write_msg, from_areas});

  host::RunLock lock;
  lock_report(lock, cfg);

  const std::string list = from_areas ? std::string("their files.bbs and directories") : shown_path(cfg.XLISTfile);
  const Extracted found = search_undescribed(opts, cfg, sys, from_areas, list);
  unit.reset();  // the message and the deletion look at the disk as it is now
  showcur();
  // Boxes drawn in other bytes, a list converted on its way, another file altogether.
  if (!from_areas && !found.area_header) sayf("\nNo area header found in %s - is it the list of all files?", list.c_str());
  return finish_report(opts, cfg, sys, found, list);
}
