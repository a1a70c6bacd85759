// SPDX-License-Identifier: GPL-2.0-or-later
// What the fuzz targets share: a scratch directory of their own, the input
// written to a file there, and a console that swallows the programs' output.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "common/console.h"
#include "host/text_reader.h"

namespace fuzz {

// Stops the run at once: libFuzzer reports it as a crash and keeps the input.
[[noreturn]] inline void broken(const char* what) {
  std::fprintf(stderr, "\nproperty broken: %s\n", what);
  abort();
}
inline void expect(bool holds, const char* what) {
  if (!holds) broken(what);
}

// A directory made once per process and removed when it ends normally. Held
// on the heap so that it outlives the static objects when the exit handler runs.
inline const std::string& scratch() {
  static const std::string* dir = [] {
    char name[] = "/tmp/tarnel-fuzz-XXXXXX";
    if (!mkdtemp(name)) broken("no scratch directory");
    auto* made = new std::string(name);
    std::atexit([] { std::filesystem::remove_all(scratch()); });
    return made;
  }();
  return *dir;
}

inline std::string write_input(const std::string& name, std::string_view data) {
  std::string path = scratch() + "/" + name;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(data.data(), std::streamsize(data.size()));
  if (!out.flush()) broken("cannot write the input file");
  return path;
}

inline void silence_console() {
  set_console_sink([](int, std::string_view) {});
}

// Takes bytes from the front of the input to steer a target; 0 once it is used up.
class Steering {
 public:
  Steering(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::uint8_t byte() { return size_ ? (--size_, *data_++) : 0; }
  std::uint16_t word() {
    const std::uint8_t low = byte();
    return std::uint16_t(low | byte() << 8);
  }
  std::string_view rest() const { return {reinterpret_cast<const char*>(data_), size_}; }
  std::string_view take(std::size_t n) {
    n = std::min(n, size_);
    std::string_view out(reinterpret_cast<const char*>(data_), n);
    data_ += n;
    size_ -= n;
    return out;
  }
  bool empty() const { return size_ == 0; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
};

// The plain reading of DOS text that the reader is held to, one byte at a time.
constexpr std::size_t kWhole = std::string::npos;  // a piece size: whole lines

// The characters of the text as the rules give them, before it is cut into pieces. The line
// rules of messages and of files.bbs differ only in the zero byte, which ends a message's text.
inline std::string logical_text(std::string_view bytes, host::TextReader::Rules rules) {
  std::string out;
  bool after_cr = false;
  for (char c : bytes) {
    if (c == 0x1A || (c == 0 && rules == host::TextReader::Rules::Message)) break;
    if (rules == host::TextReader::Rules::Dos) {
      if (c != '\r') out += c;
      continue;
    }
    if (c == '\n' && after_cr) {
      after_cr = false;
      continue;
    }
    after_cr = c == '\r';
    out += c == '\r' ? '\n' : c;
  }
  return out;
}

// A piece ends after its line feed or when it holds `max` characters.
inline std::vector<std::string> cut_into_pieces(const std::string& text, const std::vector<std::size_t>& sizes) {
  std::vector<std::string> pieces;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t max = sizes[pieces.size() % sizes.size()];
    std::size_t lf = text.find('\n', at);
    std::size_t end = lf == std::string::npos ? text.size() : lf + 1;
    if (max != kWhole) end = std::min(end, at + max);
    pieces.push_back(text.substr(at, end - at));
    at = end;
  }
  return pieces;
}

}  // namespace fuzz
