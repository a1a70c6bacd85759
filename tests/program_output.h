// SPDX-License-Identifier: GPL-2.0-or-later
// The banner and the closing credit around what a program prints on a
// redirected standard output, so that tests can look at the run's own messages.
#pragma once

#include <string>
#include <string_view>

#include "common/banner.h"
#include "common/config.h"
#include "captured_console.h"
#include "host/terminal.h"

// The banner as plain lines, in code page 437 as the program writes it.
inline std::string plain_banner(Program program) {
  std::string title = banner_title(program);
  title.resize(76, ' ');
  const std::string line(76, '\xCD');
  return "\n \xC9" + line + "\xBB\n \xBA" + title + "\xBA\n \xC8" + line + "\xBC\n\n";
}

inline std::string closing_credit(Program program) {
  CapturedConsole console;
  end_str(program);
  return console.out();
}

// `out` without the banner in front and the closing credit behind, whichever
// of them it holds, on a console with or without a UTF-8 locale.
inline std::string without_banner(std::string out, Program program) {
  for (const std::string& banner : {plain_banner(program), host::cp437_to_utf8(plain_banner(program))}) {
    if (out.compare(0, banner.size(), banner) == 0) {
      out.erase(0, banner.size());
      break;
    }
  }
  const std::string credit = closing_credit(program);
  if (out.size() >= credit.size() && out.compare(out.size() - credit.size(), credit.size(), credit) == 0)
    out.erase(out.size() - credit.size());
  return out;
}
