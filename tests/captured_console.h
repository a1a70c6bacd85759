// SPDX-License-Identifier: GPL-2.0-or-later
// Collects console output while it lives; restores the previous sink after.
#pragma once

#include <string>
#include <string_view>

#include "host/console_sink.h"

class CapturedConsole {
 public:
  CapturedConsole() : previous_(host::console_sink()) {
    host::set_console_sink([this](int stream, std::string_view text) { (stream == 2 ? err_ : out_) += text; });
  }
  ~CapturedConsole() { host::set_console_sink(previous_); }
  const std::string& out() const { return out_; }
  const std::string& err() const { return err_; }

 private:
  std::string out_;
  std::string err_;
  host::ConsoleSink previous_;
};
