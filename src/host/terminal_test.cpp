// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/terminal.h"

#include <gtest/gtest.h>

#include <functional>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <regex>
#include <string>

#include "captured_console.h"
#include "common/console.h"
#include "terminal_fixture.h"
#include "test_support.h"

namespace {

using host::TerminalMode;

constexpr TerminalMode kColourTerminal{true, true, false, false};
constexpr TerminalMode kMonoTerminal{true, false, false, false};
constexpr TerminalMode kPlain{false, false, false, false};
constexpr TerminalMode kPlainUtf8{false, false, true, false};

std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// Each test starts from a fresh screen and leaves no mode or signal handler behind.
class TerminalLayer : public testing::Test {
 protected:
  void TearDown() override { host::fix_terminal_mode(std::nullopt); }

  // The banner's calls with a short title, then the line breaks below the window.
  std::string draw(TerminalMode mode, const char* title = "Hi") {
    host::fix_terminal_mode(mode);
    CapturedConsole console;
    host::videoinit();
    host::cclrscrn(0);
    EXPECT_TRUE(host::wopen(1, 1, 3, 78, 1, 11, 10));
    host::wputs(title);
    say("\n\n\n");
    host::hidecur();
    host::showcur();
    return console.out();
  }
};

TEST_F(TerminalLayer, ColourTerminalGetsTheExactSequences) {
  const std::string frame = "\x1b[0;96;40m", text = "\x1b[0;92;40m";
  const std::string expected =
      "\x1b[0m\x1b[H\x1b[2J\x1b[0m"                                                    // clear, home
      "\x1b[2;2H" + frame + "\xC9" + repeat("\xCD", 76) + "\xBB" +                     // row 1
      "\x1b[3;2H" + frame + "\xBA" + text + std::string(76, ' ') + frame + "\xBA" +    // row 2
      "\x1b[4;2H" + frame + "\xC8" + repeat("\xCD", 76) + "\xBC" + "\x1b[0m" +         // row 3
      "\x1b[3;3H" +                                                                    // inside
      "\x1b[3;3H" + text + "Hi" + "\x1b[0m" +                                          // title
      "\n\n\n" "\x1b[?25l" "\x1b[?25h";
  EXPECT_EQ(draw(kColourTerminal), expected);
}

TEST_F(TerminalLayer, NoColourDropsEverySgrAndNothingElse) {
  const std::string colour = draw(kColourTerminal);
  host::fix_terminal_mode(std::nullopt);
  const std::string mono = draw(kMonoTerminal);
  EXPECT_FALSE(std::regex_search(mono, std::regex("\x1b\\[[0-9;]*m")));
  EXPECT_EQ(mono, std::regex_replace(colour, std::regex("\x1b\\[[0-9;]*m"), ""));
}

TEST_F(TerminalLayer, NotATerminalGetsPlainLinesAndNoControlSequence) {
  const std::string top = " \xC9" + repeat("\xCD", 76) + "\xBB";
  const std::string mid = " \xBA" "Hi" + std::string(74, ' ') + "\xBA";
  const std::string bottom = " \xC8" + repeat("\xCD", 76) + "\xBC";
  // An empty line, the frame indented by one column, an empty line, the output.
  EXPECT_EQ(draw(kPlain), "\n" + top + "\n" + mid + "\n" + bottom + "\n\n");
}

TEST_F(TerminalLayer, PlainTitleIsCutAtTheFrame) {
  const std::string out = draw(kPlain, std::string(90, 'x').c_str());
  EXPECT_NE(out.find(" \xBA" + std::string(76, 'x') + "\xBA\n"), std::string::npos) << out;
}

// Without a terminal the line breaks that follow the title only move past the
// frame's last row; text that would land inside the frame goes below it.
TEST_F(TerminalLayer, PlainOutputGoesOnBelowTheFrame) {
  const std::string frame_end = "\xBC";
  struct Case {
    std::vector<std::string> writes;
    std::string after_frame;
  } cases[] = {
      {{"\n\n\n", "\nLine"}, "\n\n\nLine"},
      {{"\n", "\n", "\n\nLine"}, "\n\n\nLine"},
      {{"\n"}, ""},
      {{"\n", "Line"}, "\nLine"},
      {{"Line"}, "\nLine"},
      {{"\rLine 1", "\rLine 2"}, "\n\rLine 1\rLine 2"},
  };
  for (const auto& c : cases) {
    host::fix_terminal_mode(kPlain);
    CapturedConsole console;
    host::videoinit();
    host::cclrscrn(0);
    host::wopen(1, 1, 3, 78, 1, 11, 10);
    host::wputs("Title");
    for (const auto& w : c.writes) say(w);
    const std::string& out = console.out();
    size_t end = out.find(frame_end);
    ASSERT_NE(end, std::string::npos);
    EXPECT_EQ(out.substr(end + 1), c.after_frame) << testing::PrintToString(c.writes);
  }
}

TEST_F(TerminalLayer, WindowWithoutAnInsideOrUnknownBorderIsRefused) {
  host::fix_terminal_mode(kColourTerminal);
  CapturedConsole console;
  host::videoinit();
  EXPECT_FALSE(host::wopen(1, 1, 2, 78, 1, 11, 10));
  EXPECT_FALSE(host::wopen(1, 1, 3, 2, 1, 11, 10));
  EXPECT_FALSE(host::wopen(1, 1, 3, 78, 4, 11, 10));
  host::wputs("no window");
  EXPECT_EQ(console.out(), "");
  EXPECT_TRUE(host::wopen(0, 0, 2, 2, 0, 7, 7));
  EXPECT_NE(console.out().find("\xDA\xC4\xBF"), std::string::npos);
}

TEST(TerminalCp437, FrameCharactersAndOneOfEachRow) {
  struct Case {
    unsigned char byte;
    const char* utf8;
  } cases[] = {
      {0xC9, "\u2554"}, {0xCD, "\u2550"}, {0xBB, "\u2557"}, {0xBA, "\u2551"}, {0xC8, "\u255A"}, {0xBC, "\u255D"},
      {0xD6, "\u2553"}, {0xC4, "\u2500"}, {0xB7, "\u2556"}, {0xD3, "\u2559"}, {0xBD, "\u255C"}, {0xD2, "\u2565"},
      {0x80, "\u00C7"}, {0x81, "\u00FC"}, {0x9E, "\u20A7"}, {0xA9, "\u2310"}, {0xB0, "\u2591"}, {0xDB, "\u2588"},
      {0xE1, "\u00DF"}, {0xE3, "\u03C0"}, {0xF0, "\u2261"}, {0xFE, "\u25A0"}, {0xFF, "\u00A0"},
      {'A', "A"},       {'\n', "\n"},     {'\r', "\r"},     {'\t', "\t"},     {0x01, "\x01"},   {0x7F, "\x7F"},
  };
  for (const auto& c : cases) EXPECT_EQ(host::cp437_utf8(c.byte), c.utf8) << int(c.byte);
  EXPECT_EQ(host::cp437_to_utf8("\nC:\\Files\\M\x81ller\\\xC9\xCD\xBB\r"), "\nC:\\Files\\M\u00FCller\\\u2554\u2550\u2557\r");
}

TEST_F(TerminalLayer, Utf8ConsoleTranslatesBothStreamsAndTheFrame) {
  host::fix_terminal_mode(kPlainUtf8);
  CapturedConsole console;
  host::videoinit();
  host::videoinit();  // a second call must not translate twice
  host::cclrscrn(0);
  host::wopen(1, 1, 3, 4, 1, 11, 10);
  say("\n\n\nGr\x81\xE1" "e");
  say_error("\nM\x81ller");
  EXPECT_EQ(console.out(), "\n \u2554\u2550\u2550\u2557\n \u2551  \u2551\n \u255A\u2550\u2550\u255D\n\nGr\u00FC\u00DFe");
  EXPECT_EQ(console.err(), "\nM\u00FCller");
}

TEST_F(TerminalLayer, ElsewhereConsoleBytesStayAsTheyAre) {
  host::fix_terminal_mode(kPlain);
  CapturedConsole console;
  host::videoinit();
  say("\nGr\x81\xE1" "e \xC9\xFF");
  EXPECT_EQ(console.out(), "\nGr\x81\xE1" "e \xC9\xFF");
}

TEST(TerminalMode, FromTermNoColorAndLocale) {
  struct Case {
    bool tty;
    const char *term, *no_color, *lc_all, *lc_ctype, *lang;
    TerminalMode want;
  } cases[] = {
      {true, "xterm", "", "", "", "en_US.UTF-8", {true, true, true, true}},
      {false, "xterm", "", "", "", "en_US.UTF-8", {false, false, true, false}},
      {true, "dumb", "", "", "", "C.UTF-8", {false, false, true, true}},
      {true, "", "", "", "", "", {false, false, false, true}},
      {true, "screen", "1", "", "", "", {true, false, false, true}},
      {true, "xterm", "", "C", "", "en_US.UTF-8", {true, true, false, true}},
      {true, "xterm", "", "", "de_DE.utf8", "C", {true, true, true, true}},
      {true, "xterm", "", "", "", "de_DE.ISO-8859-1", {true, true, false, true}},
  };
  for (const auto& c : cases) {
    ScopedEnv term("TERM", c.term), nc("NO_COLOR", c.no_color), all("LC_ALL", c.lc_all),
        ctype("LC_CTYPE", c.lc_ctype), lang("LANG", c.lang);
    TerminalMode m = host::terminal_mode(c.tty);
    SCOPED_TRACE(std::string(c.term) + " NO_COLOR=" + c.no_color + " " + c.lc_all + "/" + c.lc_ctype + "/" + c.lang);
    EXPECT_EQ(m.screen, c.want.screen);
    EXPECT_EQ(m.color, c.want.color);
    EXPECT_EQ(m.utf8, c.want.utf8);
    EXPECT_EQ(m.interactive, c.want.interactive);
  }
}

struct ChildEnd {
  std::string out;
  int signal = 0;  // 0 = exited
  int code = -1;
};

constexpr TerminalMode kInteractiveScreen{true, false, false, true};

// Runs `body` in a child whose stdout is a pipe, on a screen of `mode` (by
// default a terminal that pushes out every write) with the default sink
// under the terminal's; gives what reached the pipe and how the child ended.
// `meanwhile` gets the child's pid before its output is read.
template <class Body>
ChildEnd in_child(Body body, const std::function<void(pid_t)>& meanwhile = [](pid_t) {},
                  TerminalMode mode = kInteractiveScreen) {
  int fds[2];
  EXPECT_EQ(pipe(fds), 0);
  std::fflush(stdout);
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    dup2(fds[1], STDOUT_FILENO);
    host::fix_terminal_mode(mode);
    set_console_sink(nullptr);
    host::videoinit();
    body();
    std::fflush(stdout);
    _exit(0);
  }
  close(fds[1]);
  meanwhile(pid);
  ChildEnd end;
  char buf[256];
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) end.out.append(buf, size_t(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFSIGNALED(status)) end.signal = WTERMSIG(status);
  if (WIFEXITED(status)) end.code = WEXITSTATUS(status);
  return end;
}

// Off a terminal, console text that needs no translation goes past the
// sink straight into stdout's buffer, and the rest through the sink: what
// comes out is what the sink alone gives, byte for byte, in the same order.
TEST(TerminalStraightOutput, GivesWhatTheSinkGives) {
  const auto run = [] {
    host::cclrscrn(0);
    host::wopen(1, 1, 3, 20, 1, 11, 10);
    host::wputs("Tarnel");
    progress("\rLine ", 1, 4);  // the rows wait for it; no line break in front
    say("\n\n\n");
    for (unsigned long long n = 1; n <= 12; ++n) progress("\rLine ", n, 4);
    progress(" Found ", 1, 0);
    say("\nSearching in list C:\\M\x81LLER\\FILES.BBS\n");  // a byte to translate
    progress("\rLine ", 13, 4);
    progress("\rMessage C:\\M\x81LLER\\1.MSG         ");
    say("\n\xC9\xCD\xBB");
    host::cclrscrn(0);  // rows once more, in front of the next text
    host::wopen(1, 1, 3, 6, 0, 11, 10);
    say("\n");  // only moves the cursor down to the last row: a counter then needs a line of its own
    progress("\rLine ", 14, 4);
    say("\n\n\nprocess complete\n");
  };
  for (TerminalMode mode : {kPlain, kPlainUtf8}) {
    SCOPED_TRACE(mode.utf8 ? "UTF-8" : "bytes");
    std::string through_sink;
    {
      host::fix_terminal_mode(mode);
      CapturedConsole console;
      host::videoinit();
      run();
      through_sink = console.out();
      host::fix_terminal_mode(std::nullopt);
    }
    ChildEnd straight = in_child(run, [](pid_t) {}, mode);
    EXPECT_EQ(straight.code, 0);
    EXPECT_EQ(straight.out, through_sink);
    // The run shows the rows, the counters and the translated bytes, or the comparison would prove little.
    EXPECT_NE(through_sink.find("Tarnel"), std::string::npos);
    EXPECT_NE(through_sink.find("\rLine 13  "), std::string::npos);
    EXPECT_NE(through_sink.find(mode.utf8 ? "M\u00FCLLER" : "M\x81LLER"), std::string::npos);
  }
}

TEST(TerminalSignals, ShowTheHiddenCursorBeforeTheyEndTheProgram) {
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    ChildEnd end = in_child([sig] {
      host::hidecur();
      raise(sig);
    });
    EXPECT_EQ(end.signal, sig);
    EXPECT_EQ(end.out, "\x1b[?25l\x1b[?25h") << sig;
  }
}

TEST(TerminalSignals, AreLeftAloneOnceTheCursorIsShownAndWhenIgnored) {
  ChildEnd shown = in_child([] {
    host::hidecur();
    host::showcur();
    raise(SIGTERM);
  });
  EXPECT_EQ(shown.signal, SIGTERM);
  EXPECT_EQ(shown.out, "\x1b[?25l\x1b[?25h");

  ChildEnd ignored = in_child([] {
    signal(SIGHUP, SIG_IGN);
    host::hidecur();
    raise(SIGHUP);
    host::showcur();
  });
  EXPECT_EQ(ignored.signal, 0);
  EXPECT_EQ(ignored.code, 0);
  EXPECT_EQ(ignored.out, "\x1b[?25l\x1b[?25h");
}

TEST(TerminalSignals, CtrlZShowsTheCursorWhileStopped) {
  ChildEnd end = in_child(
      [] {
        // A group of its own, whose parent is outside it: the kernel drops stop
        // signals for a group that no parent outside it could continue.
        setpgid(0, 0);
        host::hidecur();
        raise(SIGTSTP);
        ssize_t n = ::write(STDOUT_FILENO, "|", 1);
        if (n != 1) _exit(1);
      },
      [](pid_t pid) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, WUNTRACED), pid);
        EXPECT_TRUE(WIFSTOPPED(status));
        kill(pid, SIGCONT);
      });
  EXPECT_EQ(end.code, 0);
  EXPECT_EQ(end.out, "\x1b[?25l\x1b[?25h\x1b[?25l|");  // hidden, shown while stopped, hidden again
}

}  // namespace
