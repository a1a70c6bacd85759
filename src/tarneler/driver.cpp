// SPDX-License-Identifier: GPL-2.0-or-later
#include "tarneler/driver.h"

#include <set>
#include <string>
#include <vector>

#include "common/banner.h"
#include "common/board_places.h"
#include "common/charset.h"
#include "common/command_line.h"
#include "common/console.h"
#include "common/failure_reason.h"
#include "common/fatal.h"
#include "common/run_locks.h"
#include "common/text.h"
#include "host/archive_access.h"
#include "host/attributes.h"
#include "host/temp_files.h"
#include "host/dos_name_cache.h"
#include "host/dos_path.h"
#include "host/run_lock.h"
#include "tarneler/apply/unit_of_work.h"
#include "tarneler/outcome_console.h"

namespace {

// A JAM or Squish base: its journal and lock stand in its own directory.
bool netmail_is_base(const TarnelerRun& run) { return run.cfg.netmail_kind != NetmailKind::Msg; }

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
  for (const std::string& arg : run.opts.ignored) say(ignored_option_line(arg));
  if (run.opts.help) {
    show_help_screen(Program::Tarneler, tarneler_help);
    return false;
  }
  // The command line's lists come first; FromList lines are appended behind them.
  for (const std::string& list : run.opts.lists) add_foreign_list(run.cfg, list);
  // The configuration first: it can name the system and its areas itself.
  readCfg(run.opts.config_name, Program::Tarneler, run.cfg);
  run.sys = read_system_files(run.cfg, SystemNeeds{});
  // The report -F reads and the areas it writes: kept apart as tarnel keeps them.
  const BoardPlaces places{run.sys.NETMAILpath, run.sys.files_ra, run.cfg.netmail_kind, run.cfg.netmail_base};
  refuse_report_among_board_files(run.cfg.OUTfile, places, ReportUse::Read);
  refuse_clashing_areas(places);
  const bool reads_report = run.opts.fromlist || run.opts.archives;
  if (!reads_report && run.cfg.password.empty())
    sayf("\nNo Password in %s - no reply can match", run.opts.config_name.c_str());
  return true;
}

namespace {

// The directories the programs write into: every area's, the netmail
// directory and the one beside it that holds the journal, the report file's.
std::vector<std::string> board_directories(const TarnelerRun& run, bool areas_too) {
  std::vector<std::string> dirs;
  std::set<std::string> seen;
  // The areas often stand side by side in one directory: it is read once, not once for each.
  host::NameCache names;
  auto add = [&](const std::string& dos_dir) {
    if (dos_dir.empty()) return;
    std::string dir = names.directory(dos_dir);
    if (host::attributes(dir).directory && seen.insert(dir).second) dirs.push_back(dir);
  };
  if (areas_too)
    for (int area = 1; area <= run.sys.files_ra.last(); ++area) add(run.sys.files_ra.directory(area));
  add(run.sys.NETMAILpath);
  auto up_to_name = [](const std::string& path) {
    std::size_t sep = path.find_last_of("\\/");
    return sep == std::string::npos ? std::string() : path.substr(0, sep + 1);
  };
  add(up_to_name(run.journal.shown));
  add(up_to_name(fancy(run.cfg.OUTfile)));
  return dirs;
}

// One run at a time: the lock is held until the program ends.
void lock_the_board(const TarnelerRun& run, host::RunLock& lock) {
  const std::string path = lock_path(run.sys.NETMAILpath, netmail_is_base(run));
  if (!take_run_lock(lock, path, "tarneler", run.sys.NETMAILpath))
    fail(format("\nCannot open the lock file %s: %s\n", shown_path(path).c_str(),
                failure_reason(path, lock.error()).c_str()));
}

// What the board's lock file says of the last run that held it. A run that
// comes to its end leaves no temporary file in an area, and says so; the
// next run is then spared a read of every area directory, which on a board
// of big areas costs more than the work. A run that was killed or failed
// leaves "at work", and the next one looks through them all.
constexpr std::string_view kAtWork = "tarneler at work\n";
constexpr std::string_view kEndedCleanly = "tarneler ended cleanly\n";

void remove_stale_temporaries(const TarnelerRun& run, bool areas_too) {
  // tarnel writes its report and its message under the report's lock: a
  // temporary file found while it is held is that run's, not a stale one.
  // Without a report file there is no tarnel to wait for; a lock file that
  // cannot be made means a directory tarnel cannot write into either.
  host::RunLock report;
  if (!run.cfg.OUTfile.empty())
    take_run_lock(report, report_lock_path(fancy(run.cfg.OUTfile)), "tarnel", shown_path(run.cfg.OUTfile));
  for (const std::string& dir : board_directories(run, areas_too)) {
    int removed = host::remove_stale_temporaries(dir);
    if (removed > 0) sayf("\nRemoved %d temporary files of an interrupted run from %s", removed, shown(dir).c_str());
  }
  // The ARJ directories of killed runs: only those whose process is gone.
  if (int removed = host::remove_stale_private_dirs(); removed > 0)
    sayf("\nRemoved %d private directories of killed runs from %s", removed, host::private_dir_root().c_str());
}

}  // namespace

int run_tarneler(TarnelerRun& run, int argc, char** argv) {
  if (!start_tarneler(run, argc, argv)) return 0;
  hidecur();
  return run_started_tarneler(run);
}

int run_started_tarneler(TarnelerRun& run) {
  const std::string journal = journal_path(run.sys.NETMAILpath, netmail_is_base(run));
  run.journal = JournalFile{host::resolve(journal), shown_path(journal)};
  host::RunLock lock;
  if (run.opts.dry_run) {
    // Nothing is written, not even the lock file.
    say("\nDry run - nothing on the board is changed");
  } else {
    lock_the_board(run, lock);
    // Said before the first file is written: a run killed from here on leaves
    // the next one to look through every area.
    const bool last_ended_cleanly = lock.note() == kEndedCleanly;
    const bool noted = lock.set_note(kAtWork);
    remove_stale_temporaries(run, !(last_ended_cleanly && noted));
  }
  int code = 0;
  ConsoleOutcomes console;
  if (run.opts.drop_journal) {
    if (!run.opts.dry_run) end_on(drop_journal(run.journal, console));
    code = end_run(Program::Tarneler, "\nprocess complete", 0);
  } else {
    const UnitResult finished =
        finish_interrupted_work(run.journal, run.opts.dry_run, ContinuationRule{run.cfg.continuation_marks}, console);
    end_on(finished.stop);
    run.finished = finished.written;
    // --archives reads the report as foreign list mode does, and goes before the lists when -F is given too.
    code = run.opts.fromlist || run.opts.archives ? run_foreign_list_mode(run) : run_message_mode(run);
  }
  if (lock.held()) lock.set_note(kEndedCleanly);
  return code;
}
