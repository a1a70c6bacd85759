// SPDX-License-Identifier: GPL-2.0-or-later
// Text converted from one character set to another by the C library's iconv.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace host {

class Recoder {
 public:
  // `from` and `to` are iconv's names of the sets ("IBM437", "UTF-8").
  Recoder(const char* from, const char* to);
  ~Recoder();
  Recoder(const Recoder&) = delete;
  Recoder& operator=(const Recoder&) = delete;

  // False when the C library cannot convert between the two sets.
  bool ok() const { return cd_ != nullptr; }

  // The text in the target set. iconv refuses a character the target set
  // lacks and a broken sequence of the source: each is stepped over, written
  // as `stand_in` and counted in `refused`.
  std::string convert(std::string_view text, char stand_in, std::size_t& refused);

 private:
  void* cd_ = nullptr;
  bool utf8_source_ = false;  // a refused character can be several bytes long
};

}  // namespace host
