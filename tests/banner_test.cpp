// SPDX-License-Identifier: GPL-2.0-or-later
#include "common/banner.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <regex>
#include <sstream>
#include <thread>

#include "captured_console.h"
#include "common/command_line.h"
#include "common/version.h"
#include "host/terminal.h"
#include "sysfile_builder.h"
#include "tarnel/options.h"
#include "tarneler/options.h"
#include "tarnel/report_message.h"
#include "program_output.h"
#include "terminal_fixture.h"
#include "test_support.h"

namespace {

std::string repeat(const std::string& s, int n) {
  // Whole strings are appended, so a multi-byte character stays intact: 76 copies of the
  // three-byte U+2550 make 228 bytes. An `n` of zero or less gives an empty string.
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

class Banner : public testing::TestWithParam<Program> {
 protected:
  // The mode that a test pins with fix_terminal_mode outlives the test body, so it is dropped
  // after each test, including one that a fatal assertion ended early.
  void TearDown() override { host::fix_terminal_mode(std::nullopt); }
};

TEST_P(Banner, TitleFitsTheWindowBehindTheProgramsTitle) {
  const std::string title = banner_title(GetParam());
  const std::string lead = GetParam() == Program::Tarneler ? "   Tarnel - MSG Reader V 1.20       "
                                                           : "   Tarnel V 1.20                    ";
  // substr clips at the end of a shorter title, so a title that is too short fails the comparison
  // instead of throwing.
  EXPECT_EQ(title.substr(0, lead.size()), lead);
  EXPECT_GT(title.size(), lead.size()) << "no author credit";
  // 76 is the room between the frame's two vertical bars. size() counts bytes, which equals
  // columns only while the title holds single-byte characters.
  EXPECT_LE(title.size(), 76u);
  EXPECT_NE(title.find(VERSION), std::string::npos) << "the report message's version differs";
}

TEST_P(Banner, HeaderWithoutATerminalIsFramedPlainText) {
  host::fix_terminal_mode(host::TerminalMode{});
  CapturedConsole console;
  header(GetParam());
  hidecur();
  showcur();
  // The comparison covers the whole output, so hidecur() and showcur() must add nothing to the
  // banner in this mode.
  EXPECT_EQ(console.out(), plain_banner(GetParam()));
}

TEST_P(Banner, ClosingCreditIsTwoTabbedLines) {
  CapturedConsole console;
  end_str(GetParam());
  const char* breaks = GetParam() == Program::Tarneler ? "\n\n" : "\n\n\n\n";
  // regex_match has to consume all of the output, so any extra break or tab fails. Tarneler's
  // credit holds 2 + 1 + 2 = 5 line feeds, Tarnel's 4 + 1 + 2 = 7. The screen test counts on the
  // same leading breaks in its credit_breaks.
  EXPECT_TRUE(std::regex_match(console.out(), std::regex(std::string("^") + breaks + "\t[^\t\n]+\n\t[^\t\n]+\n\n$")))
      << console.out();
}

// The generator puts the program's name in the test name where googletest would otherwise put an
// index. It has to return a unique name of plain letters and digits for each value.
INSTANTIATE_TEST_SUITE_P(BothPrograms, Banner, testing::Values(Program::Tarnel, Program::Tarneler),
                         [](const auto& info) { return info.param == Program::Tarnel ? "Tarnel" : "Tarneler"; });

// The array must end with a null pointer, which stops the loop. Entries are joined without a
// separator, so each one has to carry its own line breaks.
std::string help_text(const char* const* lines) {
  std::string s;
  for (; *lines; ++lines) s += *lines;
  return s;
}

struct ProgramUnderTest {
  const char* bin;
  Program program;
  const char* const* help;
};
// The order matters: the help screen test picks Tarnel as element 0 and Tarneler as element 1 to
// pair them with their row numbers.
const ProgramUnderTest kPrograms[] = {
    {TARNEL_BIN, Program::Tarnel, tarnel_help},
    {TARNELER_BIN, Program::Tarneler, tarneler_help},
};

// A board directory in which each program gets past its configuration and
// then fails: tarnel in message mode finds no FD.SYS, tarneler in foreign list
// mode no report file.
class FailingBoard {
 public:
  FailingBoard() {
    write_file(dir / "Tarnel.Cfg", "");
    write_file(dir / "FD.SYS", build_fd_sys({256, "C:\\NETMAIL\\", 2, 241, 123, 0, "Sysop"}));
    write_file(dir / "FILES.RA", build_files_ra({"C:\\AREA1"}));
  }
  RunResult run(const ProgramUnderTest& p, const char* locale) const {
    std::map<std::string, std::string> env = {{"TERM", "xterm"}, {"NO_COLOR", ""}, {"LC_ALL", locale}, {"RA", ""}};
    if (p.program == Program::Tarnel) {
      // The board does hold an FD.SYS, which tarneler needs to get as far as its report file. For
      // tarnel, FD therefore has to point away from the board to bring about the failure.
      env["FD"] = "/nonexistent";
      return run_program(p.bin, {"-O"}, dir.path(), env);
    }
    env["FD"] = "";
    return run_program(p.bin, {"-F"}, dir.path(), env);
  }
  TempDir dir;
};

// Redirected runs on a machine whose TERM names a real terminal.
// Memory that runs out ends either program with one line, the same in both.
TEST(BannerRun, RunningOutOfMemorySaysSoInOneLineAndEndsWithTwo) {
  for (Program program : {Program::Tarnel, Program::Tarneler}) {
    CapturedConsole console;
    // This overload calls the lambda inside the test process, so the exception has to be caught
    // within run_program and turned into the return value 2. If it got out, the test itself would
    // fail.
    EXPECT_EQ(run_program(program, []() -> int { throw std::bad_alloc(); }), 2);
    EXPECT_NE(console.out().find("\nOut of memory - cannot allocate!\n"), std::string::npos) << console.out();
    EXPECT_EQ(console.out().find("allocate Memory"), std::string::npos);
  }
}

TEST(BannerCommandLine, RedirectedOutputHoldsNoControlSequence) {
  // The same frame is expected in two encodings: three-byte UTF-8 sequences, or single bytes of
  // the DOS code page. The top line with its surrounding breaks is 237 bytes in the first and 81
  // in the second, so the checks below cut by frame_top.size().
  struct Locale {
    const char* name;
    std::string frame_top;
  } locales[] = {
      {"C.UTF-8", "\n \u2554" + repeat("\u2550", 76) + "\u2557\n"},
      {"C", "\n \xC9" + repeat("\xCD", 76) + "\xBB\n"},
  };
  FailingBoard board;
  for (const auto& p : kPrograms) {
    const std::string credit = closing_credit(p.program);
    for (const auto& l : locales) {
      SCOPED_TRACE(std::string(p.bin) + " LC_ALL=" + l.name);
      RunResult help = run_program(p.bin, {"-?"}, board.dir.path(),
                                   {{"TERM", "xterm"}, {"NO_COLOR", ""}, {"LC_ALL", l.name}});
      EXPECT_EQ(help.code, 0);
      EXPECT_EQ(help.out.find('\x1b'), std::string::npos);
      // The help goes to standard error while banner and credit go to standard output, so each
      // stream is compared separately.
      EXPECT_EQ(help.err, help_text(p.help) + long_options_line(p.program));
      EXPECT_EQ(help.out.substr(0, l.frame_top.size()), l.frame_top);
      // The byte-for-byte comparison with plain_banner is made for the single-byte frame only. The
      // UTF-8 run is covered by the frame's top line and by without_banner leaving nothing over.
      if (std::string(l.name) == "C") {
        EXPECT_EQ(help.out, plain_banner(p.program) + credit);
      }
      EXPECT_EQ(without_banner(help.out, p.program), "");

      // Failing after the cursor was hidden: still no control sequence, and no credit.
      RunResult failed = board.run(p, l.name);
      EXPECT_EQ(failed.code, 2);
      EXPECT_EQ(failed.out.find('\x1b'), std::string::npos);
      EXPECT_EQ(failed.out.substr(0, l.frame_top.size()), l.frame_top);
      EXPECT_EQ(failed.out.find(credit), std::string::npos) << failed.out;
    }
  }
}

// ---- the real screen, under tmux ------------------------------------------

std::string find_on_path(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "");
  for (std::string d; std::getline(dirs, d, ':');) {
    // An empty PATH entry would turn into "/" plus the name, so it is skipped. An unset PATH
    // yields no entries and thus the empty result that callers take as not installed.
    if (d.empty()) continue;
    std::string candidate = d + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

// Within single quotes the shell takes everything literally except the quote itself, which is
// written by closing, escaping and reopening: it's becomes 'it'\''s'.
std::string shell_quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// The lead byte gives the length and the top bits, and each following byte adds six more. U+2554
// arrives as E2 95 94: 0x02, then 0x95, then 0x2554. The input is expected to be well-formed; a
// sequence cut off at the end is built from the bytes that are there.
std::u32string decode_utf8(const std::string& s) {
  std::u32string out;
  for (size_t i = 0; i < s.size();) {
    auto b = static_cast<unsigned char>(s[i]);
    int len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    char32_t c = len == 1 ? b : len == 2 ? b & 0x1F : len == 3 ? b & 0x0F : b & 0x07;
    for (int k = 1; k < len && i + size_t(k) < s.size(); ++k) c = (c << 6) | (s[i + size_t(k)] & 0x3F);
    out += c;
    i += size_t(len);
  }
  return out;
}

std::u32string u32(const std::string& utf8) { return decode_utf8(utf8); }

// tmux's server outlives the client that starts it and keeps open whatever it
// inherits, so a tmux call runs with its output in files and no other
// descriptor open, and nothing waits for its pipes to close.
RunResult run_tmux(const std::string& tmux, const std::vector<std::string>& args, const TempDir& dir) {
  const std::string out_path = dir / "tmux.out", err_path = dir / "tmux.err";
  pid_t pid = fork();
  if (pid == 0) {
    int in = open("/dev/null", O_RDONLY);
    int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0 || err < 0) _exit(127);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    // Where close_range fails, for instance on a kernel without it, the loop closes the
    // descriptors below 1024 one by one. Both start at 3 to spare the redirected standard streams.
    if (close_range(3, ~0U, 0) != 0)
      for (int fd = 3; fd < 1024; ++fd) close(fd);
    // TMUX is set inside a tmux session. Without it the client behaves the same when the tests
    // themselves are run from within tmux.
    unsetenv("TMUX");
    setenv("LC_ALL", "C.UTF-8", 1);
    std::vector<char*> argv{const_cast<char*>(tmux.c_str())};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(tmux.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  RunResult r;
  r.out = read_file(out_path);
  r.err = read_file(err_path);
  // A death by signal is reported the way a shell does it, as 128 plus the signal number. 127
  // means that the child could not open its files or start tmux.
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return r;
}

// One 80-column tmux window with no status line, on a server of its own.
class TmuxScreen {
 public:
  // The frame fills the width exactly: a blank, a corner, 76 columns, a corner and a blank.
  static constexpr int kCols = 80;

  explicit TmuxScreen(std::string tmux, int rows = 25) : rows_(rows), tmux_(std::move(tmux)) {
    write_file(dir_ / "tmux.conf", "set -g status off\nset -g default-shell /bin/sh\n");
  }
  // Members are destroyed after this body, so the directory with the server's socket still exists
  // when kill-server needs it.
  ~TmuxScreen() { run({"kill-server"}); }

  const TempDir& dir() const { return dir_; }

  // Runs `command` in `cwd` in the window; the shell stays when it ends, and
  // a trapped interrupt leaves the shell itself running.
  void start(const std::string& cwd, const std::string& command) {
    // The trap runs a command rather than ignoring the signal, because an ignored signal would
    // stay ignored in the program started here. The final sleep keeps the window open so that its
    // screen can still be captured.
    std::string line = "cd " + shell_quote(cwd) + " && trap true INT; " + command + "; echo $? > " +
                       shell_quote(dir_ / "done") + "; exec sleep 600";
    RunResult r = run({"new-session", "-d", "-x", std::to_string(kCols), "-y", std::to_string(rows_), "-s", "t", line});
    // A failed assertion leaves only start(), not the test that called it. The session name is
    // fixed, so start() is meant to be called once per object.
    ASSERT_EQ(r.code, 0) << r.err;
  }

  bool wait_for(const std::function<bool()>& condition) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
      if (condition()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // One last check after the deadline catches a condition that became true during the final
    // sleep.
    return condition();
  }

  // The exit status of the command, once it has ended.
  std::string wait_for_end() {
    std::string status;
    wait_for([&] {
      status = read_file(dir_ / "done");
      // The shell creates the file before echo writes to it, so an empty file still means that the
      // command is running. After 20 seconds without a status the result stays empty.
      return !status.empty();
    });
    while (!status.empty() && status.back() == '\n') status.pop_back();
    return status;
  }

  // The screen's rows, each padded with blanks to the full width.
  std::vector<std::u32string> rows() {
    std::vector<std::u32string> out;
    std::stringstream lines(run({"capture-pane", "-p", "-t", "t"}).out);
    for (std::string l; std::getline(lines, l);) out.push_back(decode_utf8(l));
    // capture-pane drops trailing blanks. Filling up to rows_ rows and kCols columns lets tests
    // index any row of the window and compare whole rows, even if the capture printed nothing.
    out.resize(size_t(rows_));
    for (auto& r : out) r.resize(std::max<size_t>(r.size(), kCols), U' ');
    return out;
  }

  std::string rows_with_attributes() { return run({"capture-pane", "-e", "-p", "-t", "t"}).out; }

  struct Cursor {
    bool visible = false;
    int x = -1, y = -1;
  };
  Cursor cursor() {
    std::stringstream s(run({"display-message", "-p", "-t", "t", "#{cursor_flag} #{cursor_x} #{cursor_y}"}).out);
    Cursor c;
    // If tmux prints nothing, the flag and both coordinates stay at -1, which reads as a hidden
    // cursor at no valid position.
    int flag = -1;
    s >> flag >> c.x >> c.y;
    c.visible = flag == 1;
    return c;
  }

  void send_keys(const std::string& keys) { run({"send-keys", "-t", "t", keys}); }

 private:
  RunResult run(std::vector<std::string> args) {
    // These options must stand before the tmux command. The same socket in every call reaches this
    // object's server and keeps it apart from one the user may be running.
    args.insert(args.begin(), {"-u", "-S", dir_ / "socket", "-f", dir_ / "tmux.conf"});
    return run_tmux(tmux_, args, dir_);
  }

  int rows_;
  std::string tmux_;
  TempDir dir_;
};

// The program's command line in the window: a UTF-8 console, the system files unset.
std::string program_command(const std::string& bin, const std::string& args, const std::string& term = "",
                            const std::string& more_env = "") {
  // The result is a piece of shell text. Only `bin` is quoted here: `args` is split into words, so
  // an empty one passes no argument, and a value in `more_env` must be quoted by the caller.
  std::string env = "env -u FD -u RA -u NO_COLOR LC_ALL=C.UTF-8";
  if (!term.empty()) env += " TERM=" + term;
  if (!more_env.empty()) env += " " + more_env;
  return env + " " + shell_quote(bin) + " " + args;
}

// Rows are searched one at a time, so text that wraps onto the next row is not found.
bool has_row(const std::vector<std::u32string>& rows, const std::string& text) {
  for (const auto& r : rows)
    if (r.find(u32(text)) != std::u32string::npos) return true;
  return false;
}

void expect_frame(const std::vector<std::u32string>& rows, Program program) {
  // This guards the indexing below, but it returns only from this function; the calling test goes
  // on.
  ASSERT_GE(rows.size(), 5u);
  const std::u32string blank(TmuxScreen::kCols, U' ');
  EXPECT_EQ(rows[0], blank);
  EXPECT_EQ(rows[1], U" \u2554" + std::u32string(76, U'\u2550') + U"\u2557 ");
  std::u32string title = u32(banner_title(program));
  title.resize(76, U' ');
  EXPECT_EQ(rows[2], U" \u2551" + title + U"\u2551 ");
  EXPECT_EQ(rows[3], U" \u255A" + std::u32string(76, U'\u2550') + U"\u255D ");
  EXPECT_EQ(rows[4], blank);
}

std::string tmux_or_skip() { return find_on_path("tmux"); }

TEST(BannerScreen, HelpScreenBelowTheFrameAndTheCursorAfterTheEnd) {
  const std::string tmux = tmux_or_skip();
  if (tmux.empty()) GTEST_SKIP() << "tmux is not installed";
  const std::u32string blank(TmuxScreen::kCols, U' ');
  // The reply processor's help is longer: its window is high enough that nothing scrolls.
  struct Case {
    const ProgramUnderTest& program;
    int rows;
    int last_help_row;  // the help's last line break leaves the cursor here
    int credit_breaks;
  } cases[] = {{kPrograms[0], 25, 15, 4}, {kPrograms[1], 40, 26, 2}};
  // The help leaves the cursor at the start of last_help_row, so n breaks put the credit n rows
  // further down. Tarnel: 15 + 4 = 19, with rows 16 to 18 blank, the credit on 19 and 20, and the
  // cursor on 22 of 25 rows. Tarneler: 26 + 2 = 28, with the cursor on 31, which is why its window
  // has 40 rows.
  for (const auto& c : cases) {
    // An empty term keeps the TERM that tmux sets, where colours are expected. With "dumb" the
    // captured screen must hold no attribute at all.
    for (const char* term : {"", "dumb"}) {
      SCOPED_TRACE(std::string(c.program.bin) + " TERM=" + term);
      TmuxScreen screen(tmux, c.rows);
      screen.start(screen.dir().path(), program_command(c.program.bin, "-?", term));
      ASSERT_EQ(screen.wait_for_end(), "0");
      auto rows = screen.rows();
      expect_frame(rows, c.program.program);
      // Output goes on at row 5: the help's first line break puts its title on row 6.
      EXPECT_EQ(rows[5], blank);
      EXPECT_EQ(rows[6].substr(0, 12), U"Help-Screen:");
      // The credit: its line breaks, two lines, two line breaks.
      const int first = c.last_help_row + c.credit_breaks;
      for (int r = c.last_help_row + 1; r < first; ++r) EXPECT_EQ(rows[size_t(r)], blank) << r;
      EXPECT_NE(rows[size_t(first)], blank);
      EXPECT_NE(rows[size_t(first + 1)], blank);
      EXPECT_EQ(rows[size_t(first + 2)], blank);
      TmuxScreen::Cursor cursor = screen.cursor();
      EXPECT_TRUE(cursor.visible);
      EXPECT_EQ(cursor.x, 0);
      EXPECT_EQ(cursor.y, first + 3);

      const std::string attributed = screen.rows_with_attributes();
      if (*term == '\0') {
        std::stringstream in(attributed);
        std::vector<std::string> lines;
        for (std::string l; std::getline(in, l);) lines.push_back(l);
        ASSERT_GE(lines.size(), 3u);
        EXPECT_NE(lines[1].find("\x1b[96m"), std::string::npos) << "frame not light cyan";
        EXPECT_NE(lines[2].find("\x1b[92m"), std::string::npos) << "title not light green";
      } else {
        EXPECT_EQ(attributed.find('\x1b'), std::string::npos);
      }
    }
  }
}

TEST(BannerScreen, CursorComesBackAfterAFailureAndAfterAnInterrupt) {
  const std::string tmux = tmux_or_skip();
  if (tmux.empty()) GTEST_SKIP() << "tmux is not installed";
  {
    SCOPED_TRACE("FD.SYS missing after the cursor was hidden");
    TmuxScreen screen(tmux);
    TempDir board;
    write_file(board / "Tarnel.Cfg", dos("OutFile Report.Txt\nAdoptComment No description\n"));
    screen.start(board.path(), program_command(TARNEL_BIN, "-O"));
    ASSERT_EQ(screen.wait_for_end(), "2");
    auto rows = screen.rows();
    expect_frame(rows, Program::Tarnel);
    EXPECT_EQ(rows[6].substr(0, 22), U"Running in Messagemode");
    EXPECT_TRUE(screen.cursor().visible);
  }
  {
    SCOPED_TRACE("Ctrl-C while the file list is read");
    TmuxScreen screen(tmux);
    TempDir board;
    write_file(board / "Tarnel.Cfg", dos("XlistFile List.Lst\nOutFile Report.Txt\n"));
    // A list far too long to finish before the interrupt: 16 GiB of holes, no disk used.
    write_file(board / "List.Lst", "");
    // The cast widens the operand before the shift; 16 << 30 does not fit a 32-bit int.
    ASSERT_EQ(truncate((board / "List.Lst").c_str(), off_t(16) << 30), 0);
    screen.start(board.path(), program_command(TARNEL_BIN, "-L"));
    // Waiting for this line makes sure the interrupt arrives while the list is being read. The
    // hidden cursor checked next gives the final check its meaning, since it shows that the cursor
    // really had to be brought back.
    ASSERT_TRUE(screen.wait_for([&] { return has_row(screen.rows(), "Searching for undescribe Files in List.Lst"); }));
    EXPECT_FALSE(screen.cursor().visible);
    screen.send_keys("C-c");
    // 130 is 128 + 2, the shell's status for a program ended by SIGINT.
    EXPECT_EQ(screen.wait_for_end(), "130");
    EXPECT_TRUE(screen.cursor().visible);
  }
}

// Whichever way a mode of the reply processor ends, the cursor is visible.
TEST(BannerScreen, CursorIsVisibleAfterEachModeOfTheReplyProcessor) {
  const std::string tmux = tmux_or_skip();
  if (tmux.empty()) GTEST_SKIP() << "tmux is not installed";
  TempDir board;
  write_file(board / "FD.SYS", build_fd_sys({256, "C:\\NETMAIL\\", 2, 241, 123, 0, "Sysop"}));
  write_file(board / "FILES.RA", build_files_ra({"C:\\AREA1"}));
  write_file(board / "Tarnel.Cfg", dos("Password Secret\nOutFile C:\\Report.Txt\n"));
  write_file(board / "Report.Txt", "");
  make_dirs(board / "NETMAIL");
  make_dirs(board / "AREA1");
  for (const char* args : {"", "-F"}) {
    SCOPED_TRACE(std::string("tarneler ") + args);
    TmuxScreen screen(tmux, 40);
    // Drive C: is mapped to the board directory, so that C:\Report.Txt and the NETMAIL and AREA1
    // paths lead to what was created above.
    screen.start(board.path(), program_command(TARNELER_BIN, args, "", "TARNEL_DRIVE_C=" + shell_quote(board.path())));
    // Any status will do, as only the cursor matters here; an empty one means that the program did
    // not end in time.
    EXPECT_NE(screen.wait_for_end(), "");
    expect_frame(screen.rows(), Program::Tarneler);
    EXPECT_TRUE(screen.cursor().visible);
  }
}

}  // namespace
