// SPDX-License-Identifier: GPL-2.0-or-later
// A text kept in one allocation behind one pointer, and in nothing at all
// when it is empty.
//
// A unit of work holds a record for each answer of a reply, and a reply may
// have tens of thousands; most of a record's texts are empty (a description
// step has no target) or set once and read as a whole. A std::string takes
// 32 bytes for each of them however short; this takes 8. Copies share the
// one block till one of them is given another text (the name of a reply's
// area stands in each of its entries); the count of its holders is no
// atomic one, as the programs run in one thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

class CompactText {
 public:
  CompactText() = default;
  CompactText(std::string_view text) { assign(text); }  // NOLINT: stands where a string did
  CompactText(const std::string& text) { assign(text); }  // NOLINT
  CompactText(const char* text) { assign(text); }  // NOLINT
  CompactText(const CompactText& other) : data_(other.data_) { hold(); }
  CompactText(CompactText&& other) noexcept : data_(other.data_) { other.data_ = nullptr; }
  ~CompactText() { release(); }

  CompactText& operator=(const CompactText& other);
  CompactText& operator=(CompactText&& other) noexcept;
  CompactText& operator=(std::string_view text) { return assign(text); }
  CompactText& operator=(const std::string& text) { return assign(text); }
  CompactText& operator=(const char* text) { return assign(text); }

  std::string_view view() const { return data_ ? std::string_view(data_ + kHead, size()) : std::string_view(); }
  operator std::string_view() const { return view(); }  // NOLINT
  operator std::string() const { return std::string(view()); }  // NOLINT
  // Ends with a zero byte, as a C text.
  const char* c_str() const { return data_ ? data_ + kHead : ""; }
  bool empty() const { return data_ == nullptr; }
  std::size_t size() const;

  bool starts_with(std::string_view text) const { return view().starts_with(text); }
  bool ends_with(std::string_view text) const { return view().ends_with(text); }
  bool ends_with(char c) const { return view().ends_with(c); }
  std::size_t find(char c, std::size_t from = 0) const { return view().find(c, from); }
  std::string substr(std::size_t at, std::size_t n = std::string::npos) const {
    return std::string(view().substr(at, n));
  }

  CompactText& operator+=(std::string_view more);
  CompactText& operator+=(char c) { return *this += std::string_view(&c, 1); }
  void clear() { release(); }

  friend bool operator==(const CompactText& a, const CompactText& b) { return a.view() == b.view(); }
  friend bool operator==(const CompactText& a, std::string_view b) { return a.view() == b; }
  friend bool operator==(const CompactText& a, const std::string& b) { return a.view() == b; }
  friend bool operator==(const CompactText& a, const char* b) { return a.view() == b; }
  friend std::ostream& operator<<(std::ostream& out, const CompactText& text);

 private:
  // The size and the count of holders (32 bits each), the bytes, a zero byte.
  static constexpr std::size_t kHead = 2 * sizeof(std::uint32_t);

  CompactText& assign(std::string_view text);
  void hold();
  void release();

  char* data_ = nullptr;
};
