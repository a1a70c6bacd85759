// SPDX-License-Identifier: GPL-2.0-or-later
// File names as a Linux-native area holds them, through both programs: long
// names, names in UTF-8, with blanks and quotes, names that differ only in
// case; reported, answered, moved, killed, and adopted for by -F and
// --archives. Names no area can hold are refused with their reason.
#include <gtest/gtest.h>
#include <utime.h>

#include <string>
#include <vector>

#ifdef TARNEL_HAVE_LIBARCHIVE
#include "archive_writer.h"
#endif
#include "common/msg_header.h"
#include "program_output.h"
#include "test_support.h"

namespace {

constexpr long kWritten = 1797768000;  // 2026-12-20 12:00 UTC

bool holds(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
// True when `text` holds `line` as one whole line.
bool holds_line(const std::string& text, const std::string& line) { return holds("\n" + text, "\n" + line + "\n"); }

const std::string kLongest(255, 'n');
const std::string kQuoted200 = "long name " + std::string(190, 'q');  // 200 bytes, with blanks

// What the sysop answers for each name, and the line that files.bbs of area
// `area` holds for it afterwards (none for a killed file).
struct NameCase {
  std::string name;      // as the disk holds it
  std::string written;   // as a line of the report or of files.bbs writes it
  std::string answer;    // typed under its quoted file line
  int area;              // where the file is afterwards; 0: killed
  std::string line;      // its line in that area's files.bbs
};

std::vector<NameCase> name_cases() {
  return {
      {"unanswered.zip", "unanswered.zip", "Unanswered no more", 1, "unanswered.zip Unanswered no more"},
      {"TEMPERATURE_SYSTEM.INO", "TEMPERATURE_SYSTEM.INO", "Temperature sketch", 1,
       "TEMPERATURE_SYSTEM.INO Temperature sketch"},
      {"na\xC3\xAFve\xE2\x80\x93x.txt", "na\xC3\xAFve\xE2\x80\x93x.txt", "Na\xC3\xAFve \xE2\x80\x93 in UTF-8", 1,
       "na\xC3\xAFve\xE2\x80\x93x.txt Na\xC3\xAFve \xE2\x80\x93 in UTF-8"},
      {"my file.zip", "\"my file.zip\"", "$MOVE 2,Moved with its blank", 2, "\"my file.zip\" Moved with its blank"},
      {"a\"b.zip", "\"a\"\"b.zip\"", "$KILL", 0, ""},
      {"Readme.txt", "Readme.txt", "Lower case", 1, "Readme.txt   Lower case"},
      {"README.TXT", "README.TXT", "Upper case", 1, "README.TXT   Upper case"},
      {kLongest, kLongest, "$MOVE 2,The longest name", 2, kLongest + " The longest name"},
      {kQuoted200, "\"" + kQuoted200 + "\"", "Two hundred bytes", 1, "\"" + kQuoted200 + "\" Two hundred bytes"},
      {"spaced out.zip", "\"spaced out.zip\"", "Its quoted line", 1, "\"spaced out.zip\" Its quoted line"},
  };
}

void put_file(const std::string& path, const std::string& data = "x") {
  write_file(path, data);
  utimbuf times{kWritten, kWritten};
  ASSERT_EQ(utime(path.c_str(), &times), 0) << path;
}

struct LongNameBoard {
  TempDir t;
  LongNameBoard() {
    write_file(t / "tarnel.cfg", "Netmail " + t / "netmail\n"
                                 "Address 2:2454/100\n"
                                 "Sysop   Sam Sysop\n"
                                 "OutFile " + t / "reports/undesc.txt\n"
                                 "AdoptComment No description\n"
                                 "Password SECRET\n"
                                 "Charset UTF-8\n"
                                 "FromList " + t / "other.lst\n"
                                 "Area 1 " + t / "files/one" + " One\n"
                                 "Area 2 " + t / "files/two" + " Two\n");
    make_dirs(t / "netmail");
    make_dirs(t / "reports");
    for (const NameCase& c : name_cases()) put_file(t / "files/one/" + c.name);
    put_file(t / "files/one/_config.yml");
    // Two of the names have their lines: one quoted, as a board with long names writes it.
    write_file(t / "files/one/files.bbs", "\"_config.yml\" Jekyll primary configuration file.\n"
                                          "Readme.txt   No description\n"
                                          "README.TXT   No description\n"
                                          "\"spaced out.zip\" No description\n");
    put_file(t / "files/two/OTHER.ZIP");
    write_file(t / "files/two/files.bbs", "OTHER.ZIP    Another file\n");
  }
  RunResult run(const char* program, const std::vector<std::string>& args) {
    RunResult r = run_program(program, args, t.path(), {{"FD", ""}, {"RA", ""}, {"TZ", "UTC"}, {"LANG", "C.UTF-8"}});
    r.out = without_banner(r.out, program == std::string(TARNEL_BIN) ? Program::Tarnel : Program::Tarneler);
    return r;
  }
  std::string area_list(int area) const { return read_file(t / (area == 1 ? "files/one/files.bbs" : "files/two/files.bbs")); }
};

// The report line of a file of the board above: written name, size 1, the date.
std::string report_line(const std::string& written, const std::string& description = "No description") {
  std::string name = written;
  if (name.size() < 12) name.resize(12, ' ');
  return name + "        1 12-20-26 " + description;
}

// The bytes of the first `columns` characters of a UTF-8 text (all of a shorter one).
std::size_t column_bytes(const std::string& text, std::size_t columns) {
  std::size_t i = 0;
  for (std::size_t n = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;  // inside a character
    if (n++ == columns) break;
  }
  return i;
}

// A reply to the report message: each of its lines quoted, a quoted line of
// more than 79 columns wrapped there as the editor wraps it, and the answer
// under each file line.
std::string reply_to(const std::string& report, const std::vector<std::pair<std::string, std::string>>& answers) {
  msg_header h;
  h.set_text(msg_header::fromUserName, 36, "Sam Sysop");
  h.set_text(msg_header::toUserName, 36, "Tarnel");
  h.set_text(msg_header::subject, 72, "SECRET");
  for (std::size_t field : {msg_header::destNet, msg_header::origNet}) h.set_word(field, 2454);
  for (std::size_t field : {msg_header::destNode, msg_header::origNode}) h.set_word(field, 100);
  h.set_word(msg_header::Attribute, 0x0101);
  std::string body = "\x01" "CHRS: UTF-8 4\rHello Tarnel,\r\r";
  std::size_t from = report.find("\r\n\r\n");  // behind the control lines
  std::string_view text = std::string_view(report).substr(from == std::string::npos ? 0 : from);
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find("\r\n", at);
    if (end == std::string_view::npos) end = text.size();
    std::string line = " > " + std::string(text.substr(at, end - at));
    at = end + 2;
    if (line == " > ") {
      body += "\r";
      continue;
    }
    std::string answer;
    for (const auto& [written, typed] : answers)
      if (line.starts_with(" > " + written + " ")) answer = typed;
    for (std::size_t cut; (cut = column_bytes(line, 79)) < line.size(); line = " > " + line.substr(cut))
      body += line.substr(0, cut) + "\r";
    body += line + "\r";
    if (!answer.empty()) body += answer + "\r";
  }
  return std::string(h.raw()) + body + std::string(1, '\0');
}

TEST(LongNames, EveryNameAnAreaHoldsIsReportedAnsweredMovedAndKilled) {
  LongNameBoard b;
  RunResult r = b.run(TARNEL_BIN, {"-O"});
  ASSERT_EQ(r.code, 1) << r.out;
  const std::string report = read_file(b.t / "netmail/2.msg");
  for (const NameCase& c : name_cases()) EXPECT_TRUE(holds(report, "\r\n" + report_line(c.written) + "\r\n")) << c.name;
  EXPECT_FALSE(holds(report, "_config.yml")) << report;  // described, behind its quotes

  std::vector<std::pair<std::string, std::string>> answers;
  for (const NameCase& c : name_cases()) answers.emplace_back(c.written, c.answer);
  std::string reply_report = report;
  // Lines a sysop might have typed into the quoted report: names no area holds.
  const std::string forged = "\r\n" + report_line("..") + "\r\n" + report_line("sub/dir.zip") + "\r\n";
  reply_report.insert(reply_report.find("\r\n" + report_line("unanswered.zip")), forged);
  answers.emplace_back("..", "Up one");
  answers.emplace_back("sub/dir.zip", "$KILL");
  write_file(b.t / "netmail/3.msg", reply_to(reply_report, answers));
  put_file(b.t / "files/one/sub/dir.zip");

  r = b.run(TARNELER_BIN, {});
  EXPECT_TRUE(holds(r.out, "\nFile '..' is not a plain file name! Skipping!")) << r.out;
  EXPECT_TRUE(holds(r.out, "\nFile 'sub/dir.zip' is not a plain file name! Skipping!")) << r.out;
  EXPECT_TRUE(file_exists(b.t / "files/one/sub/dir.zip"));
  for (const NameCase& c : name_cases()) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(file_exists(b.t / "files/one/" + c.name), c.area == 1);
    EXPECT_EQ(file_exists(b.t / "files/two/" + c.name), c.area == 2);
    if (c.area) {
      EXPECT_TRUE(holds_line(b.area_list(c.area), c.line)) << b.area_list(c.area) << r.out;
    }
    EXPECT_FALSE(holds(b.area_list(3 - std::max(c.area, 1)), c.written + " ")) << b.area_list(3 - std::max(c.area, 1));
  }
  EXPECT_TRUE(holds_line(b.area_list(1), "\"_config.yml\" Jekyll primary configuration file."));
  EXPECT_TRUE(holds_line(b.area_list(2), "OTHER.ZIP    Another file"));
  EXPECT_FALSE(holds(b.area_list(1), "No description")) << b.area_list(1);
}

TEST(LongNames, ForeignListsAdoptForEveryNameAnAreaHolds) {
  LongNameBoard b;
  ASSERT_EQ(b.run(TARNEL_BIN, {"-L"}).code, 1);
  std::string list;
  for (const NameCase& c : name_cases()) list += report_line(c.written, "From the list: " + c.name) + "\n";
  write_file(b.t / "other.lst", list);
  RunResult r = b.run(TARNELER_BIN, {"--quiet", "-F"});
  EXPECT_EQ(r.code, 1) << r.out;
  const std::string one = b.area_list(1);
  for (const NameCase& c : name_cases()) {
    std::string line = c.written;
    if (line.size() < 12) line.resize(12, ' ');
    EXPECT_TRUE(holds_line(one, line + " From the list: " + c.name)) << c.name << "\n" << one << r.out;
  }
}

#ifdef TARNEL_HAVE_LIBARCHIVE
TEST(LongNames, ArchivesGiveTheirDescriptionsForEveryNameAnAreaHolds) {
  LongNameBoard b;
  for (const NameCase& c : name_cases())
    put_file(b.t / "files/one/" + c.name, archive_of({{"FILE_ID.DIZ", "Inside " + c.written.substr(0, 30) + "\r\n"}}));
  ASSERT_EQ(b.run(TARNEL_BIN, {"-L"}).code, 1);
  RunResult r = b.run(TARNELER_BIN, {"--quiet", "--archives"});
  EXPECT_EQ(r.code, 1) << r.out;
  const std::string one = b.area_list(1);
  for (const NameCase& c : name_cases()) {
    std::string line = c.written;
    if (line.size() < 12) line.resize(12, ' ');
    EXPECT_TRUE(holds_line(one, line + " Inside " + c.written.substr(0, 30))) << c.name << "\n" << one << r.out;
  }
}
#endif

}  // namespace
