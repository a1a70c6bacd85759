// SPDX-License-Identifier: GPL-2.0-or-later
#include "tarneler/apply/recovery.h"

#include <ctime>
#include <optional>
#include <string>


#include "host/attributes.h"
#include "host/raw_file.h"
#include "host/disk.h"
#include "tarneler/apply/commit.h"
#include "tarneler/apply/journal_codec.h"
#include "tarneler/apply/planner.h"

namespace {

// The directory that holds the netmail directory, as a DOS path ending in a
// backslash; the netmail directory itself when it is a drive's root.
std::string beside_netmail(const std::string& NETMAILpath) {
  std::string dir = NETMAILpath;
  while (!dir.empty() && (dir.back() == '\\' || dir.back() == '/')) dir.pop_back();
  std::size_t sep = dir.find_last_of("\\/");
  if (sep == std::string::npos) return dir.size() == 2 && dir[1] == ':' ? dir + "\\" : std::string();
  return dir.substr(0, sep + 1);
}

// The whole of a file's bytes; nothing when it cannot be read.
std::optional<std::string> read_whole(const std::string& host_path) {
  host::RawFile file;
  if (!file.open(host_path, false)) return std::nullopt;
  std::string data;
  char buf[1 << 16];
  for (std::size_t n; (n = file.read_at(data.size(), buf, sizeof buf)) > 0;) data.append(buf, n);
  return data;
}

}  // namespace

// Spelled as a DOS board spells its files; the console shows them capitalised.
std::string journal_path(const std::string& NETMAILpath, bool netmail_is_base) {
  return (netmail_is_base ? NETMAILpath : beside_netmail(NETMAILpath)) + "TARNELER.JNL";
}
std::string lock_path(const std::string& NETMAILpath, bool netmail_is_base) {
  return (netmail_is_base ? NETMAILpath : beside_netmail(NETMAILpath)) + "TARNELER.LCK";
}

UnitResult finish_interrupted_work(const JournalFile& journal, bool dry_run, const ContinuationRule& continuation,
                                   OutcomeSink& outcomes) {
  if (!host::name_exists(journal.host)) return {};
  std::optional<std::string> text = read_whole(journal.host);
  if (!text) return {0, Stop{StopReason::JournalNotRead, journal.shown}};
  std::optional<Plan> plan = parse_journal(*text, journal.host);
  if (!plan) return {0, Stop{StopReason::JournalDamaged, journal.shown}};
  outcomes.note({.kind = OutcomeKind::FinishingJournal, .what = plan->what});
  plan->continuation = continuation;
  // An older journal's entries are found by the rule of this run.
  if (plan->from_old_journal) settle(*plan);
  UnitResult result;
  result.stop = until_stopped([&] { result.written = carry_out(*plan, journal, dry_run, true, outcomes); });
  return result;
}

Stop drop_journal(const JournalFile& journal, OutcomeSink& outcomes) {
  if (!host::name_exists(journal.host)) {
    outcomes.note({.kind = OutcomeKind::NoJournalToDrop, .path = journal.shown});
    return {};
  }
  std::optional<std::string> text = read_whole(journal.host);
  const std::string what = text ? journal_unit(*text) : std::string();
  time_t now = time(nullptr);
  struct tm local;
  localtime_r(&now, &local);
  char stamp[32];
  strftime(stamp, sizeof stamp, "-%Y%m%d-%H%M%S", &local);
  // TARNELER.JNL -> TARNELER-20261222-104500.JNL, beside it.
  auto aside = [&](const std::string& path) {
    std::size_t dot = path.rfind('.');
    return path.substr(0, dot) + stamp + path.substr(dot);
  };
  const std::string to_host = aside(journal.host), to_shown = aside(journal.shown);
  if (host::disk().rename_noreplace(journal.host, to_host) != 0 ||
      !host::sync_directory_of(to_host, "a journal moved aside"))
    return Stop{StopReason::JournalNotMovedAside, journal.shown};
  outcomes.note({.kind = OutcomeKind::JournalMovedAside, .what = what, .path = journal.shown, .target = to_shown});
  return {};
}
