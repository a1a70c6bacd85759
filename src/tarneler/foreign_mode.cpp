// SPDX-License-Identifier: GPL-2.0-or-later
// The driver of foreign list mode (-F) and of --archives, beside message
// mode's: the report read into a work list, descriptions adopted from the
// archives and the lists, the work list applied as one unit.
#include "tarneler/run.h"

#include "common/banner.h"
#include "common/console.h"
#include "common/fatal.h"
#include "common/list_format.h"
#include "common/text.h"
#include "host/archive_access.h"
#include "host/dos_name_cache.h"
#include "host/dos_path.h"
#include "tarneler/adoption/archive_adoption.h"
#include "tarneler/adoption/archive_diz.h"
#include "tarneler/adoption/foreign_list.h"
#include "tarneler/apply/unit_of_work.h"
#include "tarneler/outcome_console.h"

namespace {

// Exit code 1 says exactly that a files.bbs was written (in a dry run: would be);
// an area passed over is a failure the calling batch file must see.
int finish(std::string_view last_message, std::size_t written, bool passed_over = false) {
  return end_run(Program::Tarneler, last_message, passed_over ? 2 : written > 0 ? 1 : 0);
}

}  // namespace

// Foreign list mode, and --archives, alone or before the lists (-F with it).
int run_foreign_list_mode(TarnelerRun& run) {
  const bool archives = run.opts.archives, lists = run.opts.fromlist || !archives;
  if (archives && !archive_support_built())
    fail("\nThis tarneler was built without libarchive - --archives cannot read archives\n");
  EntryList work;
  ConsoleOutcomes console;
  const std::string report = shown_path(run.cfg.OUTfile);
  if (archives) say("\nWorking from the descriptions inside the files");
  if (lists) say("\nWorking from foreign list(s)");
  sayf("\nI hope I'll find some entrys for %s", report.c_str());
  sayf("\nReading %s", report.c_str());
  const ReportEntries read = search_tarnel_list(report, work, run.sys.files_ra, console);
  end_on(read.stop);
  const std::uint64_t found = read.found;
  const std::vector<std::string_view> adopt = active(run.cfg.ADOPT);
  for (file_entry& entry : work) {
    std::string_view shows = entry.reported ? std::string_view(*entry.reported) : std::string_view();
    if (shows.starts_with('[')) shows = list::description_behind_counter(shows);
    entry.reported_undescribed = list::has_adopt_comment(shows, adopt);
  }
  if (found == 0)
    return finish(format("\nNo files in %s found - nothing to do!\n\n", report.c_str()), run.finished);
  // The archives and the lists are one pass, one unit of work: each
  // directory it looks into, an area's or the parent of areas, is read once.
  host::DirectoryCache unit(host::DirectoryCache::Reach::Directories);
  std::uint64_t adopted = 0;
  const ContinuationForm& form = run.cfg.continuation_form;
  const ContinuationRule rule{run.cfg.continuation_marks};
  if (archives)
    adopted = adopt_from_archives(work, run.sys.files_ra,
                                  ArchiveSearch{active(run.cfg.ADOPT), run.cfg.DIZwidth, host::find_program("arj"),
                                                run.cfg.area_sets(), form, run.cfg.DIZlines},
                                  console);
  const ForeignSearch search{active(run.cfg.ADOPT), active(run.cfg.PACK), run.opts.noext, run.cfg.area_sets(),
                             run.cfg.INLIST_sets, form, rule, &run.sys.files_ra};
  const std::vector<std::string_view> inlist = lists ? active(run.cfg.INLIST) : std::vector<std::string_view>{};
  ApplyContext how{run.journal, report, "", false, run.opts.dry_run, rule};
  how.passed_over = &run.passed_over;
  run.new_lists.lf_setting = run.cfg.new_lists_lf;
  how.new_lists = &run.new_lists;
  how.outcomes = &console;
  auto written = search_foreign_list(inlist, search, work, found, adopted, run.sys.files_ra, how);
  if (!written) return finish(lists ? "\nNothing found in List(s)" : "\nNothing found in the files", run.finished);
  end_on(written->stop);
  // Areas without a directory and entries described since the report change nothing.
  return finish("\nprocess complete\n", written->written + run.finished, run.passed_over);
}
