// SPDX-License-Identifier: GPL-2.0-or-later
#include "common/compact_text.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <ostream>
#include <utility>

namespace {

constexpr std::size_t kCountAt = sizeof(std::uint32_t);

// A block for `n` bytes, held once: the size, the count, the bytes, a zero byte.
char* block_for(std::size_t n) {
  // The size is kept in 32 bits: a longer text is no text of a files.bbs step.
  if (n > UINT32_MAX - 16) throw std::bad_alloc();
  char* block = static_cast<char*>(std::malloc(2 * sizeof(std::uint32_t) + n + 1));
  if (!block) throw std::bad_alloc();
  const std::uint32_t size = std::uint32_t(n), count = 1;
  std::memcpy(block, &size, sizeof size);
  std::memcpy(block + kCountAt, &count, sizeof count);
  block[2 * sizeof size + n] = '\0';
  return block;
}

std::uint32_t count_of(const char* block) {
  std::uint32_t count;
  std::memcpy(&count, block + kCountAt, sizeof count);
  return count;
}

void set_count(char* block, std::uint32_t count) { std::memcpy(block + kCountAt, &count, sizeof count); }

}  // namespace

CompactText& CompactText::operator=(const CompactText& other) {
  if (data_ == other.data_) return *this;
  release();
  data_ = other.data_;
  hold();
  return *this;
}

CompactText& CompactText::operator=(CompactText&& other) noexcept {
  std::swap(data_, other.data_);
  return *this;
}

std::size_t CompactText::size() const {
  if (!data_) return 0;
  std::uint32_t size;
  std::memcpy(&size, data_, sizeof size);
  return size;
}

CompactText& CompactText::assign(std::string_view text) {
  if (text.empty()) {
    release();
    return *this;
  }
  // Made before the old one goes: `text` may be part of it.
  char* block = block_for(text.size());
  std::memcpy(block + kHead, text.data(), text.size());
  release();
  data_ = block;
  return *this;
}

CompactText& CompactText::operator+=(std::string_view more) {
  if (more.empty()) return *this;
  const std::size_t was = size();
  char* block = block_for(was + more.size());
  if (was) std::memcpy(block + kHead, data_ + kHead, was);
  std::memcpy(block + kHead + was, more.data(), more.size());
  release();
  data_ = block;
  return *this;
}

void CompactText::hold() {
  if (!data_) return;
  const std::uint32_t count = count_of(data_);
  // So many holders of one text: the next one gets a block of its own.
  if (count == UINT32_MAX) {
    const std::string_view text = view();
    char* block = block_for(text.size());
    std::memcpy(block + kHead, text.data(), text.size());
    data_ = block;
    return;
  }
  set_count(data_, count + 1);
}

void CompactText::release() {
  if (!data_) return;
  const std::uint32_t count = count_of(data_);
  if (count > 1) set_count(data_, count - 1);
  else std::free(data_);
  data_ = nullptr;
}

std::ostream& operator<<(std::ostream& out, const CompactText& text) { return out << text.view(); }
