// SPDX-License-Identifier: GPL-2.0-or-later
// The configuration reader on a file made of the input, for both programs,
// against a plain reading of the same rules. A full table ends the run with
// its two messages, and that is the only way the reading may end early.
//
// Input: the configuration file; its size picks how many foreign lists the
// command line gave before the file is read.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/charset.h"
#include "common/config.h"
#include "common/fatal.h"
#include "fuzz_support.h"

namespace {

// The greatest length of a piece handed on at once. plain_reading treats each piece as a line of
// its own, so the rest of a longer line is searched for a keyword again.
constexpr std::size_t kCfgPiece = 254;
// Ends each fatal text built here. check compares the texts as a whole, so a changed character
// here counts as a difference.
constexpr const char* kEditHint = "\nEdit your CFG File a little bit to run this programm\n\n";

bool blank(char c) { return c == ' ' || c == '\t'; }
// Folds a to z alone, whatever the locale; bytes from 0x80 up stay as they are and match only
// themselves.
char upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

bool equal_folded(std::string_view a, std::string_view b);
// Keywords and day names are matched this way, so a longer word beginning with one counts too:
// "Monday" matches "Mon". Values such as Yes or LF go through equal_folded, which also asks for
// equal length.
bool starts_with_folded(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (upper(text[i]) != upper(prefix[i])) return false;
  return true;
}

bool equal_folded(std::string_view a, std::string_view b) { return a.size() == b.size() && starts_with_folded(a, b); }

// Monday is bit 0 and Sunday bit 6, so "Mon,Wed" gives 1 | 4 = 5. A field that names no day adds
// nothing, and the reading goes on behind it.
std::uint32_t days_of(std::string_view value) {
  static const char* const names[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
  std::uint32_t days = 0;
  for (std::size_t at = 0;;) {
    std::size_t comma = value.find(',', at);
    std::string field(value.substr(at, comma == std::string_view::npos ? std::string_view::npos : comma - at));
    for (char& c : field)
      if (c == '_') c = ' ';
    // The underscores have become blanks by now, so "_Tue" is read as Tue, while one inside the
    // name, as in "T_ue", spoils the match.
    std::size_t start = 0;
    while (start < field.size() && blank(field[start])) ++start;
    // An empty field ends the whole list, not just itself: "Mon,,Wed" gives Monday alone. A comma
    // at the very end stops here too, as the text behind it is empty.
    if (start == field.size()) break;
    for (int d = 0; d < 7; ++d)
      if (starts_with_folded(std::string_view(field).substr(start), names[d])) days |= 1u << d;
    if (comma == std::string_view::npos) break;
    at = comma + 1;
  }
  return days;
}

// Once `fatal` is set it holds the text the run ends with. The settings gathered up to then stay
// in `cfg`, but check does not compare them.
struct Outcome {
  Config cfg;
  std::optional<std::string> fatal;
};

// Filling the last slot is still fine; the entry after it ends the run. Entries already in the
// table, such as lists from the command line, count towards the limit.
void add(Outcome& o, std::vector<std::string>& table, std::string value, const char* full) {
  if (o.fatal) return;
  if (table.size() >= kTableSlots)
    o.fatal = std::string(full) + kEditHint;
  else
    table.push_back(std::move(value));
}

std::string shown_text(std::string_view value);

// A width of 1 to 65535 characters, written in digits alone.
void diz_width(Outcome& o, std::string_view value) {
  if (o.fatal) return;
  std::size_t width = 0;
  // At most five digits keep the sum below 100000 before the range is tested. Leading zeros count
  // as digits: "00080" gives 80, "000080" is refused.
  bool digits = !value.empty() && value.size() <= 5;
  for (char c : value) digits = digits && c >= '0' && c <= '9';
  if (digits)
    for (char c : value) width = width * 10 + std::size_t(c - '0');
  if (digits && width >= 1 && width <= 65535) {
    o.cfg.DIZwidth = width;
    return;
  }
  o.fatal = "\nDizWidth '" + shown_text(value) + "' is not a number of characters from 1 to 65535" + kEditHint;
}

// What the console shows of a typed text: a tab as the blank it looks like,
// other control bytes as '?'.
std::string shown_text(std::string_view value) {
  std::string shown(value);
  for (char& c : shown)
    if (c == '\t') c = ' ';
    else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  return shown;
}

// A path in double quotes: the quotes' text, a doubled quote standing for one;
// `end` is where the closing quote's text ends, npos while a quote is open.
struct QuotedPath {
  std::string text;
  std::size_t end = std::string_view::npos;
};
// The value must begin with the opening quote, as the walk starts behind it without a look. From
// "a""b" x it takes the text a"b and sets `end` to 6, the blank behind the closing quote.
QuotedPath quoted_path(std::string_view value) {
  QuotedPath q;
  std::size_t i = 1;
  while (i < value.size()) {
    if (value[i] != '"') {
      q.text += value[i++];
    } else if (i + 1 < value.size() && value[i + 1] == '"') {
      // Both quotes are passed at once; taken singly, the second would be read as the closing one.
      q.text += '"';
      i += 2;
    } else {
      q.end = i + 1;
      break;
    }
  }
  return q;
}

// A path value: the value as it stands, or the text of its quotes; the reason
// when it is neither.
std::optional<std::string> path_or_why(std::string_view value, std::string& path) {
  // Without a leading quote the value is taken whole, blanks and later quotes included. An empty
  // result is no error here: the callers test for it and word their own reason.
  if (!value.starts_with('"')) {
    path = std::string(value);
    return std::nullopt;
  }
  const QuotedPath q = quoted_path(value);
  if (q.end == std::string_view::npos) return "the quote of '" + shown_text(value) + "' is not closed";
  if (q.end < value.size()) return "'" + shown_text(value) + "' holds text behind its closing quote";
  path = q.text;
  return std::nullopt;
}

// Yes or No in any case; anything else ends the run.
void yes_no(Outcome& o, bool& setting, const char* keyword, std::string_view value) {
  // The first reason to end the run stands. On a bad value the setting also keeps what it had.
  if (o.fatal) return;
  if (equal_folded(value, "Yes")) setting = true;
  else if (equal_folded(value, "No")) setting = false;
  else o.fatal = "\n" + std::string(keyword) + " '" + shown_text(value) + "' is not Yes or No" + kEditHint;
}

// LF or CRLF, case ignored: how a files.bbs made anew ends its lines.
void line_ends(Outcome& o, std::string_view value) {
  if (o.fatal) return;
  if (equal_folded(value, "LF")) o.cfg.new_lists_lf = true;
  else if (equal_folded(value, "CRLF")) o.cfg.new_lists_lf = false;
  else o.fatal = "\nLineEnds '" + shown_text(value) + "' is not LF or CRLF" + kEditHint;
}

// Expects no blank in front: with one, the word is empty. A text without a blank is one word as a
// whole.
std::string first_word(std::string_view text) {
  std::size_t end = 0;
  while (end < text.size() && !blank(text[end])) ++end;
  return std::string(text.substr(0, end));
}
// The result is a view into the caller's text and lives no longer than that. It is empty when only
// one word stands there, which callers use as the sign of a missing value.
std::string_view behind_word(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size() && !blank(text[at])) ++at;
  while (at < text.size() && blank(text[at])) ++at;
  return text.substr(at);
}

// One of the sets' names, by the library's own table of names: the board's,
// or with area numbers behind it (1 to 32767 each) the set of those areas.
void charset(Outcome& o, std::string_view value, unsigned number, const std::string& path);

// A decimal number of 0..65535 written in 1 to 5 digits, taken from the front of `text`.
std::optional<std::uint32_t> number_at(std::string_view& text) {
  // Takes the digits off and leaves what follows to the caller: "2:240" gives 2 and leaves ":240".
  // Six digits are refused before any sum is made, 65536 to 99999 after it.
  std::size_t n = 0;
  while (n < text.size() && text[n] >= '0' && text[n] <= '9') ++n;
  if (n == 0 || n > 5) return std::nullopt;
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < n; ++i) v = v * 10 + std::uint32_t(text[i] - '0');
  text.remove_prefix(n);
  if (v > 65535) return std::nullopt;
  return v;
}

// "2:240/5001.7" gives zone 2, net 240, node 5001 and point 7. Only the zone must not be 0.
// Without a '.' the point stays 0, but a '.' with no number behind it spoils the address.
std::optional<Address> address_of(std::string_view text) {
  auto zone = number_at(text);
  if (!zone || *zone == 0 || !text.starts_with(':')) return std::nullopt;
  text.remove_prefix(1);
  auto net = number_at(text);
  if (!net || !text.starts_with('/')) return std::nullopt;
  text.remove_prefix(1);
  auto node = number_at(text);
  if (!node) return std::nullopt;
  Address a{std::uint16_t(*zone), std::uint16_t(*net), std::uint16_t(*node), 0};
  if (text.starts_with('.')) {
    text.remove_prefix(1);
    auto point = number_at(text);
    if (!point) return std::nullopt;
    a.point = std::uint16_t(*point);
  }
  // Anything left over, such as a domain behind an '@', makes the whole text no address.
  if (!text.empty()) return std::nullopt;
  return a;
}

// The keywords of the own system and its areas, which both programs know; false
// for another line.
bool own_system(Outcome& o, std::string_view line, const std::string& value, unsigned number,
                const std::string& path) {
  // Sets the reason without asking for an earlier one, which holds because plain_reading stops at
  // the first. `path` is the configuration file's here, bound before the Netmail branch names a
  // path of its own.
  auto bad = [&](const char* keyword, const std::string& why) {
    o.fatal = "\nBad " + std::string(keyword) + " line " + std::to_string(number) + " of " + path + " - " + why +
              kEditHint;
  };
  if (starts_with_folded(line, "Netmail")) {
    // A quote glued to the keyword belongs to the keyword's word, so the value would lack the path
    // or its beginning. It is refused before the value is looked at.
    if (first_word(line).find('"') != std::string::npos) {
      bad("Netmail", "'" + shown_text(first_word(line)) + "' holds no blank before its quote");
      return true;
    }
    // A last word JAM or Squish, behind a blank, names a base by its path.
    std::string_view path = value;
    NetmailKind kind = NetmailKind::Msg;
    // Without a blank the value is a path even if it reads JAM. In quotes, "C:\My JAM" ends in the
    // word JAM" with its quote, which is no kind, so the path stays whole.
    if (const std::size_t blank = value.find_last_of(" \t"); blank != std::string::npos) {
      const std::string_view word = std::string_view(value).substr(blank + 1);
      kind = equal_folded(word, "JAM") ? NetmailKind::Jam
             : equal_folded(word, "Squish") ? NetmailKind::Squish
                                            : NetmailKind::Msg;
      if (kind != NetmailKind::Msg) {
        // The kind and the blanks before it must go first: behind a quoted path they would count
        // as text behind the closing quote.
        path = std::string_view(value).substr(0, blank);
        while (!path.empty() && (path.back() == ' ' || path.back() == '\t')) path.remove_suffix(1);
      }
    }
    std::string dir;
    if (std::optional<std::string> why = path_or_why(path, dir)) {
      bad("Netmail", *why);
      return true;
    }
    if (kind != NetmailKind::Msg) {
      const std::size_t last = dir.find_last_of("/\\");
      if (dir.empty()) bad("Netmail", "no base");
      else if (last == std::string::npos) bad("Netmail", "the base '" + shown_text(dir) + "' names no directory");
      else if (last + 1 == dir.size())
        bad("Netmail", "the base '" + shown_text(dir) + "' names a directory, not a base");
      else {
        o.cfg.netmail_kind = kind;
        o.cfg.netmail_base = dir;
        o.cfg.NETMAILpath = dir.substr(0, last + 1);
      }
      return true;
    }
    if (dir.empty()) {
      bad("Netmail", "no directory");
      return true;
    }
    // A later Netmail line replaces an earlier one, so the kind and base of a JAM or Squish line
    // before it must be cleared along with the path.
    o.cfg.netmail_kind = NetmailKind::Msg;
    o.cfg.netmail_base.clear();
    o.cfg.NETMAILpath = dir;
    // The path is kept with a separator at its end. A path beginning with '/' gets a '/', any
    // other a '\': /var/mail becomes /var/mail/ and C:\Mail becomes C:\Mail\. `dir` is not empty
    // here, or front and back could not be asked.
    if (dir.back() != '/' && dir.back() != '\\') o.cfg.NETMAILpath += dir.front() == '/' ? '/' : '\\';
  } else if (starts_with_folded(line, "Address")) {
    o.cfg.ADR = address_of(value);
    if (!o.cfg.ADR) bad("Address", "'" + shown_text(value) + "' is no address zone:net/node[.point]");
  } else if (starts_with_folded(line, "Sysop")) {
    o.cfg.USERname = value;
    if (value.empty()) bad("Sysop", "no name");
  } else if (starts_with_folded(line, "Area")) {
    const std::string digits = first_word(value);
    std::string_view rest = behind_word(value);
    std::string_view left = digits;
    auto n = number_at(left);
    // `left` must be used up, so "5x" is no number. The upper limit makes the cast to 16 signed
    // bits below keep the value.
    if (!n || !left.empty() || *n < 1 || *n > 32767) {
      bad("Area", "'" + shown_text(digits) + "' is no area number from 1 to 32767");
      return true;
    }
    // Without quotes the directory ends at the first blank: "5 C:\Games Old games" gives C:\Games
    // and the name "Old games". The line number is kept so that a second line for the area can
    // point to this one.
    AreaLine area{std::int16_t(*n), first_word(rest), std::string(behind_word(rest)), number};
    // Splitting at blanks cuts a quoted directory apart, so both the directory and the name are
    // taken anew from where the quotes end.
    if (rest.starts_with('"')) {
      const QuotedPath q = quoted_path(rest);
      if (q.end == std::string_view::npos) {
        bad("Area", "the quote of '" + shown_text(rest) + "' is not closed");
        return true;
      }
      // Only a blank or the end of the line may follow the closing quote. Otherwise `glued` moves
      // on to the next blank, and the message shows the text up to there.
      std::size_t glued = q.end;
      while (glued < rest.size() && !blank(rest[glued])) ++glued;
      if (glued > q.end) {
        bad("Area", "'" + shown_text(rest.substr(0, glued)) + "' holds text behind its closing quote");
        return true;
      }
      area.directory = q.text;
      std::string_view name = rest.substr(q.end);
      while (!name.empty() && blank(name.front())) name.remove_prefix(1);
      area.name = std::string(name);
    }
    if (area.directory.empty()) {
      bad("Area", "area " + std::to_string(*n) + " has no directory");
      return true;
    }
    if (area.name.empty()) area.name = "Area " + std::to_string(*n);
    // An area number may stand only once; the second line ends the run instead of replacing the
    // first, unlike Sysop or Address.
    for (const AreaLine& earlier : o.cfg.areas) {
      if (earlier.number != area.number) continue;
      bad("Area", "area " + std::to_string(*n) + " is given in line " + std::to_string(earlier.line) + " already");
      return true;
    }
    o.cfg.areas.push_back(area);
  } else {
    // False means the line was not one of these keywords and the caller goes on trying. A bad line
    // also returns true, as its reason is already set.
    return false;
  }
  return true;
}

// The number of 1 to 4 digits at the start of `value`, when it is from 1 to
// `most`; taken off the value.
std::optional<std::size_t> leading_number(std::string_view& value, std::size_t most) {
  // Any run of digits is summed, but a sum that wraps around does no harm: more than four digits
  // are refused whatever `n` became. On refusal the value is left untouched.
  std::size_t digits = 0, n = 0;
  while (digits < value.size() && value[digits] >= '0' && value[digits] <= '9')
    n = n * 10 + std::size_t(value[digits++] - '0');
  if (digits == 0 || digits > 4 || n < 1 || n > most) return std::nullopt;
  value.remove_prefix(digits);
  return n;
}

// Words the text just as the lambda in own_system does, but returns it, so that the caller decides
// whether it is set.
std::string bad_line(const char* keyword, unsigned number, const std::string& path, const std::string& why) {
  return "\nBad " + std::string(keyword) + " line " + std::to_string(number) + " of " + path + " - " + why + kEditHint;
}

void charset(Outcome& o, std::string_view value, unsigned number, const std::string& path) {
  if (o.fatal) return;
  const std::string name = first_word(value);
  const std::optional<Charset> set = charset_named(name);
  if (!set) {
    o.fatal = "\nCharset '" + shown_text(name) + "' is not one of CP437, CP850, CP866, LATIN-1, UTF-8" + kEditHint;
    return;
  }
  std::string_view areas = behind_word(value);
  // With areas behind the name the board's own set stays as it was; only those areas change. A
  // later line for the same area replaces the earlier set.
  if (areas.empty()) o.cfg.charset = *set;
  for (; !areas.empty(); areas = behind_word(areas)) {
    const std::string word = first_word(areas);
    std::string_view left = word;
    auto n = number_at(left);
    if (!n || !left.empty() || *n < 1 || *n > 32767) {
      o.fatal = bad_line("Charset", number, path, "'" + shown_text(word) + "' is no area number from 1 to 32767");
      return;
    }
    o.cfg.area_charsets[int(*n)] = *set;
  }
}

// "ContinuationForm n mark": 1 to 200 blanks, then blanks and one visible
// character; or "ContinuationForm n" alone, without a mark.
void continuation_form(Outcome& o, const std::string& value, unsigned number, const std::string& path,
                       unsigned& form_line) {
  if (o.fatal) return;
  std::string_view rest(value);
  auto blanks = leading_number(rest, 200);
  if (blanks && rest.empty()) {
    o.cfg.continuation_form = ContinuationForm{*blanks, 0};
    // The line is remembered because the form is checked against the marks only after the whole
    // file is read, and that message must name this line.
    form_line = number;
    return;
  }
  std::size_t gap = 0;
  while (gap < rest.size() && blank(rest[gap])) ++gap;
  // "2 +" leaves " +", so the gap is 1 and one character follows; "2+" has no gap and "2 ++" is
  // too long. The unsigned cast lets bytes from 0x80 up pass as visible, which a signed char would
  // not.
  if (blanks && gap > 0 && rest.size() == gap + 1 && static_cast<unsigned char>(rest[gap]) > ' ' && rest[gap] != 0x7F) {
    o.cfg.continuation_form = ContinuationForm{*blanks, rest[gap]};
    form_line = number;
    return;
  }
  o.fatal = bad_line("ContinuationForm", number, path,
                     "'" + shown_text(value) + "' is not a number of blanks from 1 to 200 and at most one mark");
}

void diz_lines(Outcome& o, const std::string& value, unsigned number, const std::string& path) {
  if (o.fatal) return;
  std::string_view rest(value);
  auto lines = leading_number(rest, 50);
  if (lines && rest.empty()) {
    o.cfg.DIZlines = *lines;
    return;
  }
  o.fatal = bad_line("DizLines", number, path, "'" + shown_text(value) + "' is not a number of lines from 1 to 50");
}

// The path of an XlistFile, OutFile or FromList line; a reason ends the run.
std::optional<std::string> path_value(Outcome& o, std::string_view line, const std::string& value,
                                      const char* keyword, unsigned number, const std::string& path) {
  // Needs the whole line as well as the value, because a value glued to the keyword shows only in
  // the first word.
  const std::string word = first_word(line);
  std::string why;
  std::string file;
  if (word.find('"') != std::string::npos) {
    why = "'" + shown_text(word) + "' holds no blank before its quote";
  } else if (std::optional<std::string> bad = path_or_why(value, file)) {
    why = *bad;
  } else if (file.empty()) {
    // A value glued to its keyword by '=', ':', '\\' or '/' is named so.
    const bool glued = word.find_first_of("=:\\/") != std::string::npos;
    // "OutFile=C:\X" is one word with nothing behind it, so the value is empty and the reason
    // shows that word. "OutFile= C:\X" has a value and is read as C:\X.
    why = glued ? "no path: '" + shown_text(word) + "' holds no blank before its value" : "no path";
  } else {
    return file;
  }
  if (!o.fatal) o.fatal = bad_line(keyword, number, path, why);
  return std::nullopt;
}

// The settings a plain reading of the file gives, line by line.
Outcome plain_reading(std::string_view file, Program program, const std::vector<std::string>& lists,
                      const std::string& path) {
  Outcome o;
  // The lists given beforehand stand first and use up slots of the table, so fewer FromList lines
  // fit.
  o.cfg.INLIST = lists;
  const auto pieces = fuzz::cut_into_pieces(fuzz::logical_text(file, host::TextReader::Rules::Dos), {kCfgPiece});
  bool first = true;
  unsigned number = 0, form_line = 0;
  bool line_begins = true;  // a long line comes in pieces
  for (std::string_view line : pieces) {
    if (o.fatal) break;
    // Counts lines, not pieces: the number rises only when the piece before ended its line, so all
    // pieces of a long line are reported under one number.
    if (line_begins) ++number;
    line_begins = line.ends_with('\n');
    // Tested before comments and blanks are taken off, so a zero byte ends the run even within a
    // comment.
    if (line.find('\0') != std::string_view::npos) {
      o.fatal = "\nBad line " + std::to_string(number) + " of " + path + " - it holds a zero byte" + kEditHint;
      break;
    }
    line = line.substr(0, line.find('\n'));
    // A UTF-8 byte order mark in front of the file's first line is no part of it.
    if (first && line.starts_with("\xEF\xBB\xBF")) line.remove_prefix(3);
    // Cleared before any line is skipped, so a byte order mark on a later line stays part of that
    // line.
    first = false;
    while (!line.empty() && blank(line.front())) line.remove_prefix(1);
    if (line.empty() || line[0] == '%' || line[0] == ';') continue;
    // The comment begins at the first ';' - but a path in quotes keeps its own,
    // and a quote left open keeps the whole line.
    std::size_t comment_from = 0;
    const bool area_line = starts_with_folded(line, "Area");
    const bool path_line =
        area_line || starts_with_folded(line, "Netmail") || starts_with_folded(line, "OutFile") ||
        (program == Program::Tarnel ? starts_with_folded(line, "XlistFile") : starts_with_folded(line, "FromList"));
    if (path_line) {
      std::string_view at = behind_word(line);
      // In an Area line the number stands before the directory, so the quote can only begin one
      // word further on.
      if (area_line) at = behind_word(at);
      if (at.starts_with('"')) {
        const QuotedPath q = quoted_path(at);
        // `at` is the tail of the line, so the difference in size is where it begins. In OutFile
        // "a;b" ;c that is 8, and with 5 for the quotes the search starts at 13: the ';' at 10 is
        // kept and the one at 14 cuts. An open quote starts it at the line's end, where none is
        // found.
        comment_from = q.end == std::string_view::npos ? line.size() : line.size() - at.size() + q.end;
      }
    }
    if (std::size_t semi = line.find(';', comment_from); semi != std::string_view::npos) line = line.substr(0, semi);
    while (!line.empty() && blank(line.back())) line.remove_suffix(1);
    if (line.empty()) continue;
    std::size_t word_end = 0;
    while (word_end < line.size() && !blank(line[word_end])) ++word_end;
    while (word_end < line.size() && blank(line[word_end])) ++word_end;
    const std::string value(line.substr(word_end));
    // Matches by the beginning alone. No keyword tested here is the beginning of another, so the
    // order of the tests does not decide; a line that matches none is passed over.
    auto is = [&](const char* keyword) { return starts_with_folded(line, keyword); };
    // Goes first for both programs. A reason set in there is seen at the head of the loop, before
    // the next piece is read.
    if (own_system(o, line, value, number, path)) continue;
    if (is("Charset")) {
      charset(o, value, number, path);
      continue;
    }
    if (program == Program::Tarnel) {
      // Paths keep the spelling written: a file the programs create takes it.
      if (is("XlistFile")) {
        if (auto file = path_value(o, line, value, "XlistFile", number, path)) o.cfg.XLISTfile = *file;
      } else if (is("OutFile")) {
        if (auto file = path_value(o, line, value, "OutFile", number, path)) o.cfg.OUTfile = *file;
      } else if (is("AdoptComment")) add(o, o.cfg.ADOPT, value, "\nToo many Adoptcomments! Only 10 supported");
      else if (is("ProcessDay")) o.cfg.days = days_of(value);
    } else {
      if (is("Password")) o.cfg.password = value;
      else if (is("OutFile")) {
        if (auto file = path_value(o, line, value, "OutFile", number, path)) o.cfg.OUTfile = *file;
      } else if (is("AdoptComment")) add(o, o.cfg.ADOPT, value, "\nToo many Adoptcomments! Only 10 supported");
      else if (is("Ext")) add(o, o.cfg.PACK, value, "\nToo many Extensions! Only 10 supported");
      else if (is("FromList")) {
        // A last word behind the path that names a set is the list's set.
        std::string_view path_line = line;
        std::optional<Charset> set;
        if (const std::size_t blank = line.find_last_of(" \t"); blank != std::string_view::npos) {
          std::string_view before = line.substr(0, blank);
          while (!before.empty() && (before.back() == ' ' || before.back() == '\t')) before.remove_suffix(1);
          const std::optional<Charset> named = charset_named(line.substr(blank + 1));
          // In "FromList C:\L.Lst CP866" a path remains before the last word, so CP866 is the set.
          // In "FromList CP866" only the keyword remains, so CP866 is the path itself.
          if (named && !behind_word(before).empty()) {
            set = named;
            path_line = before;
          }
        }
        const std::string path_text(behind_word(path_line));
        if (auto file = path_value(o, path_line, path_text, "FromList", number, path)) {
          add(o, o.cfg.INLIST, *file, "\nToo many Fromlists! Only 10 supported");
          // When the table was full, nothing was added; a set stored all the same would no longer
          // stand beside its list.
          if (!o.fatal) {
            // Keeps the sets in step with the lists. With two lists from the command line, the
            // first FromList makes three: the sets are filled up to two entries, and this one
            // becomes the third.
            o.cfg.INLIST_sets.resize(o.cfg.INLIST.size() - 1);
            o.cfg.INLIST_sets.push_back(set);
          }
        }
      }
      else if (is("DizWidth")) diz_width(o, value);
      else if (is("ContinuationMarks")) o.cfg.continuation_marks = value;
      else if (is("ContinuationForm")) continuation_form(o, value, number, path, form_line);
      else if (is("DizLines")) diz_lines(o, value, number, path);
      else if (is("Receipt")) yes_no(o, o.cfg.receipt, "Receipt", value);
      else if (is("LineEnds")) line_ends(o, value);
    }
  }
  // A form the board would not read back.
  const ContinuationForm& form = o.cfg.continuation_form;
  // Done after the loop because the form and the marks may come in either order and the last line
  // of each counts. The missing mark is tested first, as it would not be found among the marks
  // either and would get the wrong message.
  if (program == Program::Tarneler && !o.fatal && form.set() && !o.cfg.continuation_marks.empty() && form.mark == 0)
    o.fatal = bad_line("ContinuationForm", form_line, path,
                       "it has no mark, and the ContinuationMarks '" + shown_text(o.cfg.continuation_marks) +
                           "' need one");
  else if (program == Program::Tarneler && !o.fatal && form.set() && !o.cfg.continuation_marks.empty() &&
           o.cfg.continuation_marks.find(form.mark) == std::string::npos)
    o.fatal = bad_line("ContinuationForm", form_line, path,
                       "its mark '" + std::string(1, form.mark) + "' is not one of the ContinuationMarks '" +
                           shown_text(o.cfg.continuation_marks) + "'");
  return o;
}

void check(const std::string& path, std::string_view file, Program program, const std::vector<std::string>& lists) {
  // Both readings start from the same lists and get the same path, which also stands in the
  // messages.
  const Outcome want = plain_reading(file, program, lists, path);
  Config cfg;
  cfg.INLIST = lists;
  std::optional<std::string> fatal;
  try {
    // Only Fatal is an expected way out; any other exception is not caught here and ends the
    // fuzzer.
    readCfg(path, program, cfg);
  } catch (const Fatal& f) {
    fatal = f.text;
  }
  // Compares both whether the run ends and the exact text, so a right refusal with another wording
  // fails too.
  fuzz::expect(fatal == want.fatal, "the run ends otherwise than a full table says");
  if (fatal) return;  // the settings of a run that ends are never used
  fuzz::expect(cfg.XLISTfile == want.cfg.XLISTfile, "XlistFile differs");
  fuzz::expect(cfg.OUTfile == want.cfg.OUTfile, "OutFile differs");
  fuzz::expect(cfg.password == want.cfg.password, "Password differs");
  fuzz::expect(cfg.ADOPT == want.cfg.ADOPT, "the adopt comments differ");
  fuzz::expect(cfg.PACK == want.cfg.PACK, "the extensions differ");
  fuzz::expect(cfg.INLIST == want.cfg.INLIST, "the foreign lists differ");
  fuzz::expect(cfg.days == want.cfg.days, "the process days differ");
  fuzz::expect(cfg.DIZwidth == want.cfg.DIZwidth, "DizWidth differs");
  fuzz::expect(cfg.continuation_marks == want.cfg.continuation_marks, "ContinuationMarks differ");
  fuzz::expect(cfg.continuation_form.blanks == want.cfg.continuation_form.blanks &&
                   cfg.continuation_form.mark == want.cfg.continuation_form.mark,
               "ContinuationForm differs");
  fuzz::expect(cfg.DIZlines == want.cfg.DIZlines, "DizLines differs");
  fuzz::expect(cfg.receipt == want.cfg.receipt, "Receipt differs");
  fuzz::expect(cfg.new_lists_lf == want.cfg.new_lists_lf, "LineEnds differs");
  fuzz::expect(cfg.charset == want.cfg.charset, "Charset differs");
  fuzz::expect(cfg.area_charsets == want.cfg.area_charsets, "the areas' sets differ");
  fuzz::expect(cfg.INLIST_sets == want.cfg.INLIST_sets, "the foreign lists' sets differ");
  fuzz::expect(cfg.NETMAILpath == want.cfg.NETMAILpath, "Netmail differs");
  fuzz::expect(cfg.netmail_kind == want.cfg.netmail_kind, "Netmail's kind differs");
  fuzz::expect(cfg.netmail_base == want.cfg.netmail_base, "Netmail's base differs");
  fuzz::expect(cfg.ADR == want.cfg.ADR, "Address differs");
  fuzz::expect(cfg.USERname == want.cfg.USERname, "Sysop differs");
  fuzz::expect(cfg.areas.size() == want.cfg.areas.size(), "the areas differ");
  for (std::size_t i = 0; i < cfg.areas.size() && i < want.cfg.areas.size(); ++i) {
    const AreaLine &a = cfg.areas[i], &b = want.cfg.areas[i];
    fuzz::expect(a.number == b.number && a.directory == b.directory && a.name == b.name && a.line == b.line,
                 "an area differs");
  }
}

}  // namespace

// libFuzzer calls this once, before the first input.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::silence_console();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view file(reinterpret_cast<const char*>(data), size);
  const std::string path = fuzz::write_input("Tarnel.Cfg", file);
  std::vector<std::string> lists;
  // The input's size gives 0, 1 or 2 lists: 4 bytes give one, C:\Cmd\List0.Lst. They go to the
  // Tarneler check alone; Tarnel reads the same file with none.
  for (std::size_t i = 0; i < size % 3; ++i) lists.push_back("C:\\Cmd\\List" + std::to_string(i) + ".Lst");
  check(path, file, Program::Tarnel, {});
  check(path, file, Program::Tarneler, lists);
  return 0;
}
