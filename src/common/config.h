// SPDX-License-Identifier: GPL-2.0-or-later
// The configuration file "Tarnel.Cfg", shared by both programs, each with its
// own keyword table.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/address.h"
#include "common/charset.h"

enum class Program { Tarnel, Tarneler };

// At most this many adopt comments, extensions and foreign lists.
constexpr std::size_t kTableSlots = 10;

// How the board writes a description's further lines (ContinuationForm):
// `blanks` blanks, the mark, one blank and the text; without a mark the
// blanks and the text. Without blanks there is no form, and a description is
// written on one line.
struct ContinuationForm {
  std::size_t blanks = 0;
  char mark = 0;  // 0: none
  bool set() const { return blanks > 0; }
};
constexpr std::size_t kMaxFormBlanks = 200;
constexpr std::size_t kMaxDizLines = 50;

// Where the netmail is kept: a directory of `*.msg` stored messages, or a
// message base as the tossers keep one (JAM: .jhr/.jdt/.jdx/.jlr; Squish:
// .sqd/.sqi/.sql).
enum class NetmailKind { Msg, Jam, Squish };

// A file area of an Area line: its number (1 to 32767), its directory as
// written (DOS or host form) and its name for the report's box.
struct AreaLine {
  std::int16_t number = 0;
  std::string directory;
  std::string name;  // "Area <number>" when the line names none
  unsigned line = 0;  // where it stands in the configuration file
};

// The settings of a run. Tables hold their entries in file order; as in the
// fixed tables of old, an empty entry ends a table for every reader of it
// (see active()). The length of an entry is the number of characters compared.
struct Config {
  std::string XLISTfile;              // tarnel: the board's file list
  std::string OUTfile;                // both: the report file
  std::string password;               // tarneler: the subject a reply must carry
  std::vector<std::string> ADOPT;     // adopt comments
  std::vector<std::string> PACK;      // tarneler: extensions for -NOEXT
  std::vector<std::string> INLIST;    // tarneler: foreign lists, command line first
  std::vector<std::optional<Charset>> INLIST_sets;  // the set FromList names for each; none: found out
  std::uint32_t days = 0x7F;          // tarnel: process days, Monday = 0x01 .. Sunday = 0x40
  std::size_t DIZwidth = 254;         // tarneler --archives: the longest description taken from a DIZ
  bool receipt = false;               // tarneler: each reply's sender gets a netmail of what was done
  Charset charset = Charset::CP437;   // both: the set of the board's files.bbs, lists and report
  std::map<int, Charset> area_charsets;  // both: the areas a Charset line names, with their sets
  std::string continuation_marks;     // tarneler: the marks a description's further lines begin with; empty: any
  ContinuationForm continuation_form; // tarneler: how further lines are written; unset: one line
  std::size_t DIZlines = 10;          // tarneler --archives under a form: the most lines taken from a DIZ
  // tarneler (LineEnds): a files.bbs made anew ends its lines in LF (true) or
  // CR LF (false); unset: as the files.bbs read before it, else by its kind of area.
  std::optional<bool> new_lists_lf;

  // What a Linux-native system gives here instead of FD.SYS and FILES.RA.
  std::string NETMAILpath;            // Netmail: ends with '\\' (DOS form) or '/' (host form); empty: none
                                      // (with a base: the base's directory)
  NetmailKind netmail_kind = NetmailKind::Msg;  // Netmail's kind word: JAM, Squish; none: msg
  std::string netmail_base;           // JAM, Squish: the base's path without an extension
  std::optional<Address> ADR;         // Address
  std::string USERname;               // Sysop; empty: none
  std::vector<AreaLine> areas;        // Area lines in file order; none: the areas of FILES.RA

  // The set of each area: its own, else the board's.
  AreaCharsets area_sets() const { return AreaCharsets(charset, area_charsets); }

  // Netmail, Address and Sysop all given: FD.SYS is not needed.
  bool names_own_system() const { return !NETMAILpath.empty() && ADR && !USERname.empty(); }
};

// The highest area number an Area line can give.
constexpr int kMaxAreaNumber = 32767;

// The entries of a table up to its first empty one.
std::vector<std::string_view> active(const std::vector<std::string>& table);

// A keyword of a program's table and what its line sets. The length is the
// number of characters compared: a line need only begin with the keyword.
// A path in its value may stand in double quotes, where a ';' begins no
// comment: `path_word` is the word of the value that the path is (1: the
// value begins with it, 2: the Area line's, behind the number; 0: no path).
struct Keyword {
  std::uint16_t length;
  const char* text;
  void (*set)(Config& cfg, std::string_view line);
  std::uint8_t path_word = 0;
};
extern const Keyword tarnel_config_lines[];
extern const Keyword tarneler_config_lines[];

// The number (from 1) of the first keyword the line begins with, case
// ignored; -1 when none does.
int parse(std::string_view line, const Keyword* table);

// Reads the configuration file into `cfg`. Ends the run when the file cannot
// be opened or a table overflows. A line whose keyword neither program knows
// is shown with its line number and passed over.
void readCfg(const std::string& name, Program program, Config& cfg);

// Adds a foreign list path, with the set it is read in when one is named,
// refusing an eleventh one.
void add_foreign_list(Config& cfg, std::string path, std::optional<Charset> set = std::nullopt);

// The width of a DizWidth value: a number of characters from 1 to 65535.
// Ends the run for anything else.
std::size_t parse_diz_width(std::string_view value);

// The setting of a Receipt value: Yes or No, case ignored. Ends the run for anything else.
bool parse_yes_no(std::string_view keyword, std::string_view value);

// The setting of a LineEnds value: LF (true) or CRLF (false), case ignored.
// Ends the run for anything else.
bool parse_line_ends(std::string_view value);

// A value that its keyword cannot take, with the reason; readCfg ends the run
// with it and the line's number.
struct BadConfigValue {
  std::string why;
};

// The area of an Area value ("12 /srv/ftn/files/games Games", or with the
// directory in quotes: "12 \"/srv/ftn/files/my games\" Games"). Throws
// BadConfigValue for a bad one.
AreaLine parse_area(std::string_view value);

// The path of a path value: what stands between its quotes, else the value
// as written. Throws BadConfigValue for a quote left open or text glued
// behind the closing one.
std::string path_of(std::string_view value);

// The netmail directory of a Netmail value, ending with its separator: '/'
// for a host path, '\\' for a DOS path. Throws BadConfigValue for an empty one.
std::string parse_netmail(std::string_view value);

// A Netmail value: a directory ("/var/spool/ftn/netmail"), or a base's path
// and its kind ("/var/spool/ftn/msg/NETMAIL JAM", "\"/srv/my mail/net\"
// Squish"); the path may be quoted. Throws BadConfigValue for a bad one.
struct NetmailPlace {
  NetmailKind kind = NetmailKind::Msg;
  std::string directory;  // as parse_netmail gives it; a base's own directory
  std::string base;       // a base's path without an extension; msg: empty
};
NetmailPlace parse_netmail_place(std::string_view value);
// The set a Charset value names. Ends the run for a name not known.
Charset parse_charset(std::string_view value);

// The process days of a ProcessDay value ("Mon,Thu").
std::uint32_t parse_days(std::string_view value);
