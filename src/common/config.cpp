// SPDX-License-Identifier: GPL-2.0-or-later
#include "common/config.h"

#include <optional>

#include "common/console.h"
#include "common/failure_reason.h"
#include "common/long_lines.h"
#include "common/quoted.h"
#include "common/fatal.h"
#include "common/text.h"
#include "host/text_reader.h"
#include "host/dos_path.h"

namespace {

constexpr const char* kEditHint = "\nEdit your CFG File a little bit to run this programm\n\n";

void add_to_table(std::vector<std::string>& table, std::string value, const char* full_message) {
  // The tenth entry still fits; the eleventh finds size() at 10 and ends the run. The message
  // needs no line end of its own because kEditHint starts with one.
  if (table.size() >= kTableSlots) fail(std::string(full_message) + kEditHint);
  table.push_back(std::move(value));
}

// The path of a path keyword's line. A quote glued to the keyword
// ("OutFile\"/srv/my reports/x\"") would leave the path's last word alone as
// the value: refused.
void refuse_glued_quote(std::string_view line) {
  const std::string_view word = line.substr(0, line.size() - nskip(line).size());
  if (word.find('"') != std::string_view::npos)
    throw BadConfigValue{format("'%s' holds no blank before its quote", shown(word).c_str())};
}
std::string line_path(std::string_view line) {
  refuse_glued_quote(line);
  return path_of(cfg_string(line));
}

// Paths keep the spelling the sysop wrote: a file the programs create takes it.
// The console shows them through shown_path(). A path keyword without a path
// would fail later on an empty name, without its line; one glued to its
// keyword ("OutFile=C:\X.LST") is no path either, and is said so; nor is a
// pair of quotes with nothing between them.
std::string path_value(std::string_view line) {
  std::string path = line_path(line);
  if (!path.empty()) return path;
  const std::string_view word = line.substr(0, line.size() - nskip(line).size());
  const std::string_view keyword = word.substr(0, word.find_first_of("=:\\/"));
  if (keyword.size() < word.size())
    throw BadConfigValue{format("no path: '%s' holds no blank before its value", shown(word).c_str())};
  throw BadConfigValue{"no path"};
}

void set_xlist(Config& cfg, std::string_view line) { cfg.XLISTfile = path_value(line); }
void set_out(Config& cfg, std::string_view line) { cfg.OUTfile = path_value(line); }
// The line readCfg is at and the file's name, for the setters' messages.
unsigned reading_line = 0;
const std::string* reading_name = nullptr;

void set_adopt(Config& cfg, std::string_view line) {
  std::string comment = cfg_string(line);
  // Stored all the same (it counts towards the ten), but no comment behind it is ever compared.
  if (comment.empty())
    sayf("\nThe AdoptComment line %u of %s is empty - it ends the list of adopt comments", reading_line,
         reading_name->c_str());
  add_to_table(cfg.ADOPT, std::move(comment), "\nToo many Adoptcomments! Only 10 supported");
}
void set_days(Config& cfg, std::string_view line) { cfg.days = parse_days(cfg_string(line)); }
void set_password(Config& cfg, std::string_view line) { cfg.password = cfg_string(line); }
void set_ext(Config& cfg, std::string_view line) {
  add_to_table(cfg.PACK, cfg_string(line), "\nToo many Extensions! Only 10 supported");
}
// "FromList <path> [<set>]": a last word behind the path that names a set is
// the set the list is read in.
void set_from_list(Config& cfg, std::string_view line) {
  std::optional<Charset> set;
  const std::size_t blank = line.find_last_of(" \t");
  if (blank != std::string_view::npos) {
    const std::string_view before = trim_blanks_right(line.substr(0, blank));
    if (std::optional<Charset> named = charset_named(line.substr(blank + 1)); named && !skip(nskip(before)).empty()) {
      set = named;
      line = before;
    }
  }
  add_foreign_list(cfg, path_value(line), set);
}
void set_diz_width(Config& cfg, std::string_view line) { cfg.DIZwidth = parse_diz_width(cfg_string(line)); }
void set_receipt(Config& cfg, std::string_view line) { cfg.receipt = parse_yes_no("Receipt", cfg_string(line)); }
void set_line_ends(Config& cfg, std::string_view line) { cfg.new_lists_lf = parse_line_ends(cfg_string(line)); }
void set_continuation_marks(Config& cfg, std::string_view line) { cfg.continuation_marks = cfg_string(line); }

void set_netmail(Config& cfg, std::string_view line) {
  refuse_glued_quote(line);
  NetmailPlace place = parse_netmail_place(cfg_string(line));
  cfg.NETMAILpath = std::move(place.directory);
  cfg.netmail_kind = place.kind;
  cfg.netmail_base = std::move(place.base);
}
void set_address(Config& cfg, std::string_view line) {
  const std::string value = cfg_string(line);
  cfg.ADR = parse_address(value);
  if (!cfg.ADR) throw BadConfigValue{format("'%s' is no address zone:net/node[.point]", shown(value).c_str())};
}
void set_sysop(Config& cfg, std::string_view line) {
  cfg.USERname = cfg_string(line);
  if (cfg.USERname.empty()) throw BadConfigValue{"no name"};
}
void set_area(Config& cfg, std::string_view line) {
  AreaLine area = parse_area(cfg_string(line));
  area.line = reading_line;
  for (const AreaLine& earlier : cfg.areas)
    if (earlier.number == area.number)
      throw BadConfigValue{format("area %d is given in line %u already", area.number, earlier.line)};
  cfg.areas.push_back(std::move(area));
}

// The ContinuationForm line, for the check of its mark once all lines are read.
unsigned form_line = 0;

// The number from 1 to `most` at the start of `value`, taken off it; nothing when there is none.
std::optional<std::size_t> small_number(std::string_view& value, std::size_t most) {
  // The fifth digit is refused whatever its value, so n stays below 100000 and cannot overflow.
  // Leading zeros count as digits: "0031" gives 31, "00031" gives nothing. On failure `value` is
  // left as it was.
  std::size_t n = 0, digits = 0;
  while (digits < value.size() && value[digits] >= '0' && value[digits] <= '9') {
    n = n * 10 + std::size_t(value[digits] - '0');
    if (++digits > 4) return std::nullopt;
  }
  if (digits == 0 || n < 1 || n > most) return std::nullopt;
  value.remove_prefix(digits);
  return n;
}

// "Charset <set>" is the board's; "Charset <set> <area> [<area>...]" that of those areas.
void set_charset(Config& cfg, std::string_view line) {
  const std::string value = cfg_string(line);
  std::string_view rest(value);
  const std::string_view name = rest.substr(0, rest.size() - nskip(rest).size());
  const Charset set = parse_charset(name);
  rest = skip(nskip(rest));
  if (rest.empty()) {
    cfg.charset = set;
    return;
  }
  while (!rest.empty()) {
    const std::string_view word = rest.substr(0, rest.size() - nskip(rest).size());
    int area = 0;
    bool valid = word.size() <= 5;
    for (char c : word) {
      if (c < '0' || c > '9') valid = false;
      if (valid) area = area * 10 + (c - '0');
    }
    if (!valid || area < 1 || area > kMaxAreaNumber)
      throw BadConfigValue{format("'%s' is no area number from 1 to %d", shown(word).c_str(), kMaxAreaNumber)};
    cfg.area_charsets[area] = set;
    rest = skip(nskip(rest));
  }
}

// "ContinuationForm 31 |": the blanks and one visible mark behind them;
// "ContinuationForm 33": the blanks alone.
void set_continuation_form(Config& cfg, std::string_view line) {
  const std::string value = cfg_string(line);
  std::string_view rest(value);
  auto blanks = small_number(rest, kMaxFormBlanks);
  std::string_view mark = skip(rest);
  const bool apart = mark.size() < rest.size();
  const bool no_mark = rest.empty();
  if (!blanks || (!no_mark && (!apart || mark.size() != 1 || static_cast<unsigned char>(mark[0]) <= ' ' ||
                               mark[0] == '\x7F')))
    throw BadConfigValue{format("'%s' is not a number of blanks from 1 to %zu and at most one mark",
                                shown(value).c_str(), kMaxFormBlanks)};
  cfg.continuation_form = ContinuationForm{*blanks, no_mark ? '\0' : mark[0]};
  form_line = reading_line;
}

void set_diz_lines(Config& cfg, std::string_view line) {
  const std::string value = cfg_string(line);
  std::string_view rest(value);
  auto lines = small_number(rest, kMaxDizLines);
  // Nothing may follow the number, so "10 lines" is refused as well as "0" and "51".
  if (!lines || !rest.empty())
    throw BadConfigValue{format("'%s' is not a number of lines from 1 to %zu", shown(value).c_str(), kMaxDizLines)};
  cfg.DIZlines = *lines;
}

// A form whose lines the board would not read back as continuation lines
// would leave them as comment lines of no file.
void check_continuation_form(const Config& cfg, const std::string& name) {
  const ContinuationForm& form = cfg.continuation_form;
  if (!form.set() || cfg.continuation_marks.empty()) return;
  if (form.mark == 0)
    fail(format("\nBad ContinuationForm line %u of %s - it has no mark, and the ContinuationMarks '%s' need one",
                form_line, name.c_str(), shown(cfg.continuation_marks).c_str()) +
         kEditHint);
  if (cfg.continuation_marks.find(form.mark) != std::string::npos) return;
  fail(format("\nBad ContinuationForm line %u of %s - its mark '%c' is not one of the ContinuationMarks '%s'",
              form_line, name.c_str(), form.mark, shown(cfg.continuation_marks).c_str()) +
       kEditHint);
}

// An entry of a keyword table: its whole text is compared.
constexpr Keyword keyword(const char* text, void (*set)(Config&, std::string_view)) {
  return Keyword{std::uint16_t(std::string_view(text).size()), text, set};
}
// One whose value holds a path, as its `path_word`.
constexpr Keyword path_keyword(const char* text, void (*set)(Config&, std::string_view), std::uint8_t word = 1) {
  return Keyword{std::uint16_t(std::string_view(text).size()), text, set, word};
}
constexpr Keyword kEnd{0, "", nullptr};

// The line without its comment: from its first ';', except one inside the
// quotes of its path, which is the path's. A quote left open keeps the whole
// line, for its setter to name.
std::string_view without_comment(std::string_view line, std::uint8_t path_word) {
  std::size_t from = 0;
  if (path_word > 0) {
    std::string_view value = line;
    for (std::uint8_t word = 0; word < path_word; ++word) value = skip(nskip(value));
    if (value.starts_with('"')) {
      const std::optional<std::size_t> length = quoted_length(value);
      if (!length) return line;
      from = line.size() - value.size() + *length;
    }
  }
  if (std::size_t semi = line.find(';', from); semi != std::string_view::npos) return line.substr(0, semi);
  return line;
}

}  // namespace

// Both programs know the keywords of the own system and its areas. A keyword
// is matched by its beginning: none may be the beginning of another.
const Keyword tarnel_config_lines[] = {
    path_keyword("XlistFile", set_xlist), path_keyword("OutFile", set_out),   keyword("AdoptComment", set_adopt),
    keyword("ProcessDay", set_days),      path_keyword("Netmail", set_netmail), keyword("Address", set_address),
    keyword("Sysop", set_sysop),          path_keyword("Area", set_area, 2),    keyword("Charset", set_charset), kEnd};
const Keyword tarneler_config_lines[] = {
    keyword("Password", set_password), path_keyword("OutFile", set_out),    keyword("Adoptcomment", set_adopt),
    keyword("Ext", set_ext),           path_keyword("FromList", set_from_list), keyword("DizWidth", set_diz_width),
    keyword("Receipt", set_receipt),   keyword("ContinuationMarks", set_continuation_marks),
    keyword("ContinuationForm", set_continuation_form), keyword("DizLines", set_diz_lines),
    keyword("LineEnds", set_line_ends),
    path_keyword("Netmail", set_netmail), keyword("Address", set_address), keyword("Sysop", set_sysop),
    path_keyword("Area", set_area, 2),    keyword("Charset", set_charset), kEnd};

std::vector<std::string_view> active(const std::vector<std::string>& table) {
  // The views point into the strings of `table`, which must stay alive and unchanged while they
  // are used. A table of "a", "" and "b" yields just "a".
  std::vector<std::string_view> out;
  for (const auto& e : table) {
    if (e.empty()) break;
    out.push_back(e);
  }
  return out;
}

int parse(std::string_view line, const Keyword* table) {
  // The result is the index plus one, so callers reach the entry as table[result - 1].
  for (int i = 0; table[i].length != 0; ++i)
    if (starts_ignoring_case(line, std::string_view(table[i].text, table[i].length))) return i + 1;
  return -1;
}

void add_foreign_list(Config& cfg, std::string path, std::optional<Charset> set) {
  add_to_table(cfg.INLIST, std::move(path), "\nToo many Fromlists! Only 10 supported");
  cfg.INLIST_sets.resize(cfg.INLIST.size() - 1);
  cfg.INLIST_sets.push_back(set);
}

std::size_t parse_diz_width(std::string_view value) {
  std::size_t width = 0;
  // Five digits at most keep the sum below 100000, so it cannot overflow before the range check.
  // "65536" gets through the loop and is refused by that check.
  bool valid = !value.empty() && value.size() <= 5;
  for (char c : value) {
    if (c < '0' || c > '9') valid = false;
    if (valid) width = width * 10 + std::size_t(c - '0');
  }
  if (!valid || width < 1 || width > 65535)
    fail(format("\nDizWidth '%s' is not a number of characters from 1 to 65535", shown(value).c_str()) + kEditHint);
  return width;
}

bool parse_yes_no(std::string_view keyword, std::string_view value) {
  if (equal_ignoring_case(value, "Yes")) return true;
  if (equal_ignoring_case(value, "No")) return false;
  // The keyword is printed with an explicit length because a string_view need not end with a null
  // character.
  fail(format("\n%.*s '%s' is not Yes or No", int(keyword.size()), keyword.data(), shown(value).c_str()) + kEditHint);
}

bool parse_line_ends(std::string_view value) {
  if (equal_ignoring_case(value, "LF")) return true;
  if (equal_ignoring_case(value, "CRLF")) return false;
  fail(format("\nLineEnds '%s' is not LF or CRLF", shown(value).c_str()) + kEditHint);
}

AreaLine parse_area(std::string_view value) {
  AreaLine area;
  std::string_view number = value.substr(0, value.size() - nskip(value).size());
  std::string_view rest = skip(nskip(value));
  int n = 0;
  bool valid = !number.empty() && number.size() <= 5;
  for (char c : number) {
    if (c < '0' || c > '9') valid = false;
    if (valid) n = n * 10 + (c - '0');
  }
  if (!valid || n < 1 || n > kMaxAreaNumber)
    throw BadConfigValue{format("'%s' is no area number from 1 to %d", shown(number).c_str(), kMaxAreaNumber)};
  area.number = std::int16_t(n);
  std::string_view behind;  // the directory's end
  if (rest.starts_with('"')) {
    const std::optional<std::size_t> length = quoted_length(rest);
    if (!length) throw BadConfigValue{format("the quote of '%s' is not closed", shown(rest).c_str())};
    behind = rest.substr(*length);
    // A name glued to the closing quote is more likely a quote misplaced than a name.
    if (const std::size_t glued = behind.size() - nskip(behind).size(); glued > 0)
      throw BadConfigValue{
          format("'%s' holds text behind its closing quote", shown(rest.substr(0, *length + glued)).c_str())};
    area.directory = unquoted(rest.substr(0, *length));
  } else {
    area.directory = std::string(rest.substr(0, rest.size() - nskip(rest).size()));
    behind = nskip(rest);
  }
  if (area.directory.empty()) throw BadConfigValue{format("area %d has no directory", n)};
  area.name = std::string(skip(behind));
  if (area.name.empty()) area.name = format("Area %d", n);
  return area;
}

std::string path_of(std::string_view value) {
  if (!value.starts_with('"')) return std::string(value);
  const std::optional<std::size_t> length = quoted_length(value);
  if (!length) throw BadConfigValue{format("the quote of '%s' is not closed", shown(value).c_str())};
  if (*length < value.size())
    throw BadConfigValue{format("'%s' holds text behind its closing quote", shown(value).c_str())};
  return unquoted(value);
}

std::string parse_netmail(std::string_view value) {
  std::string dir(value);
  // Comes first because front() and back() are undefined on an empty string.
  if (dir.empty()) throw BadConfigValue{"no directory"};
  // The first character alone decides the form: "/srv/mail" becomes "/srv/mail/" and "C:\MAIL"
  // becomes "C:\MAIL\". A separator of either kind already at the end is kept.
  const char separator = dir.front() == '/' ? '/' : '\\';
  if (dir.back() != '/' && dir.back() != '\\') dir += separator;
  return dir;
}

NetmailPlace parse_netmail_place(std::string_view value) {
  NetmailPlace place;
  // The kind is the value's last word, apart from the path by a blank; a
  // directory whose name ends in " JAM" is written in quotes.
  const std::size_t blank = value.find_last_of(" \t");
  if (blank != std::string_view::npos) {
    const std::string_view word = value.substr(blank + 1);
    if (equal_ignoring_case(word, "JAM")) place.kind = NetmailKind::Jam;
    else if (equal_ignoring_case(word, "Squish")) place.kind = NetmailKind::Squish;
  }
  if (place.kind == NetmailKind::Msg) {
    place.directory = parse_netmail(path_of(value));
    return place;
  }
  std::string_view path = value.substr(0, blank);
  while (!path.empty() && (path.back() == ' ' || path.back() == '\t')) path.remove_suffix(1);
  place.base = path_of(path);
  if (place.base.empty()) throw BadConfigValue{"no base"};
  const std::size_t last = place.base.find_last_of("/\\");
  if (last == std::string::npos)
    throw BadConfigValue{format("the base '%s' names no directory", shown(place.base).c_str())};
  if (last + 1 == place.base.size())
    throw BadConfigValue{format("the base '%s' names a directory, not a base", shown(place.base).c_str())};
  place.directory = place.base.substr(0, last + 1);
  return place;
}

Charset parse_charset(std::string_view value) {
  if (std::optional<Charset> set = charset_named(value)) return *set;
  fail(format("\nCharset '%s' is not one of CP437, CP850, CP866, LATIN-1, UTF-8", shown(value).c_str()) + kEditHint);
}

// Each field sets the bit of the weekday it begins with, so "Mon,Thu" gives 0x01 | 0x08 = 0x09 and
// "Monday" counts as "Mon". A field that matches no weekday adds nothing, an empty one ends the
// list, and the result is 0 when no day was found.
std::uint32_t parse_days(std::string_view value) {
  static const struct {
    const char* name;
    std::uint32_t bit;
  } weekdays[] = {{"Sun", 0x40}, {"Mon", 0x01}, {"Tue", 0x02}, {"Wed", 0x04},
                  {"Thu", 0x08}, {"Fri", 0x10}, {"Sat", 0x20}};
  std::uint32_t days = 0;
  std::string field;
  std::string_view rest = nextfield(value, field);
  for (;;) {
    std::string_view f = skip(field);
    if (f.empty()) break;
    for (const auto& d : weekdays)
      if (starts_ignoring_case(f, d.name)) days |= d.bit;
    if (rest.empty()) break;
    rest = nextfield(rest, field);
  }
  return days;
}

namespace {
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
}  // namespace

void readCfg(const std::string& name, Program program, Config& cfg) {
  host::TextReader in;
  if (!in.open(host::resolve(name)))
    fail(format("\n\nCannot open '%s' Config-File: %s\n", name.c_str(),
                open_failure_reason(name, in, "configuration file").c_str()));

  const Keyword* table = program == Program::Tarnel ? tarnel_config_lines : tarneler_config_lines;
  const Keyword* other = program == Program::Tarnel ? tarneler_config_lines : tarnel_config_lines;
  form_line = 0;
  std::string piece;
  unsigned line_number = 0;
  bool line_began = true;  // a long line comes in several pieces
  bool first_piece = true;
  LongLineNote long_lines(in, name);
  while (in.read_piece(piece, 254)) {
    if (line_began) ++line_number;
    long_lines.after_read(line_number);
    line_began = piece.ends_with('\n');
    // The text behind a zero byte would be lost where the value is used as a name.
    if (piece.find('\0') != std::string::npos)
      fail(format("\nBad line %u of %s - it holds a zero byte", line_number, name.c_str()) + kEditHint);
    std::string_view line(piece);
    // An editor on another system may write a UTF-8 byte order mark in front of the first keyword.
    if (first_piece && line.starts_with(kUtf8Bom)) line.remove_prefix(kUtf8Bom.size());
    first_piece = false;
    if (size_t lf = line.find('\n'); lf != std::string_view::npos) line = line.substr(0, lf);
    line = skip(line);
    if (line.empty() || line[0] == '%' || line[0] == ';') continue;
    // No keyword holds a ';': the line's keyword is the same with or without its comment.
    const int key = parse(line, table);
    line = trim_blanks_right(without_comment(line, key > 0 ? table[key - 1].path_word : 0));
    if (line.empty()) continue;

    if (key > 0) {
      reading_line = line_number;
      reading_name = &name;
      try {
        table[key - 1].set(cfg, line);
      } catch (const BadConfigValue& bad) {
        fail(format("\nBad %s line %u of %s - %s", table[key - 1].text, line_number, name.c_str(), bad.why.c_str()) +
             kEditHint);
      }
    } else if (parse(line, other) < 0) {
      // A misspelt keyword would otherwise leave its setting out without a word.
      std::string_view keyword = line.substr(0, line.size() - nskip(line).size());
      sayf("\nUnknown keyword '%s' in line %u of %s - ignored", shown(keyword).c_str(), line_number,
           name.c_str());
    }
  }
  if (in.failed())
    fail(format("\n\nCannot read '%s' Config-File: %s\n", name.c_str(), failure_reason(name, in.error()).c_str()));
  if (program == Program::Tarneler) check_continuation_form(cfg, name);
}
