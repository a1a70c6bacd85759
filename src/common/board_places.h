// SPDX-License-Identifier: GPL-2.0-or-later
// The places of a board that its report and its areas must keep apart from:
// the areas' directories, the netmail directory and the directory of
// tarneler's journal. A report written over one of their files would destroy
// it (and in message mode delete it after the message).
#pragma once

#include <string>
#include <string_view>

#include "common/config.h"
#include "common/system_files.h"

struct BoardPlaces {
  std::string NETMAILpath;  // as given (DOS or host form); empty: not known
  AreaTable areas;          // empty directories where not known
  NetmailKind netmail_kind = NetmailKind::Msg;
  std::string netmail_base;  // JAM, Squish: the base's path without an extension, as given
};

// What the configuration names, and what FD.SYS and FILES.RA give where
// they can be found and read: a run that does not need them (log mode over
// the list of all files) is still kept off the board's files they name.
BoardPlaces known_board_places(const Config& cfg);

// The directory that holds tarneler's journal and lock: the one that holds
// the netmail directory (the netmail directory itself when it is a root);
// with a message base, the base's own directory.
std::string journal_directory(const std::string& NETMAILpath, bool netmail_is_base = false);

// True when `text`, the start of a file, is a report: after its empty lines
// the three lines of an area box, in either of their forms.
bool is_report_start(std::string_view text);

// Who meets the report: tarnel writes it (and deletes it after the message),
// tarneler only reads it.
enum class ReportUse { Written, Read };

// Ends the run when OutFile (and so its lock beside it) is, or lies in, an
// area's directory, one of the netmail base's files, the netmail directory
// or the journal's directory, or, for
// the writer, is a file that exists and is no report: "\nOutFile <path> is
// <what> - choose a file of its own".
void refuse_report_among_board_files(const std::string& OUTfile, const BoardPlaces& places, ReportUse use);

// Ends the run when an area's directory is the netmail directory, lies inside
// it, or is the directory of another area as well. An area may lie inside
// another: each area holds only the files directly in its directory.
void refuse_clashing_areas(const BoardPlaces& places);
