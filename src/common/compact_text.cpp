// SPDX-License-Identifier: GPL-2.0-or-later
#include "common/compact_text.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <ostream>
#include <utility>

namespace {

// A block for `n` bytes: the size, the bytes, a zero byte.
char* block_for(std::size_t n) {
  // The size is kept in 32 bits: a longer text is no text of a files.bbs step.
  if (n > UINT32_MAX - 8) throw std::bad_alloc();
  char* block = static_cast<char*>(std::malloc(sizeof(std::uint32_t) + n + 1));
  if (!block) throw std::bad_alloc();
  const std::uint32_t size = std::uint32_t(n);
  std::memcpy(block, &size, sizeof size);
  block[sizeof size + n] = '\0';
  return block;
}

}  // namespace

CompactText& CompactText::operator=(const CompactText& other) {
  if (this != &other) assign(other.view());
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

void CompactText::release() {
  std::free(data_);
  data_ = nullptr;
}

std::ostream& operator<<(std::ostream& out, const CompactText& text) { return out << text.view(); }
