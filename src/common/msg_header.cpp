#include "common/msg_header.h"

#include <cstring>

std::uint16_t msg_header::word(std::size_t offset) const {
  return std::uint16_t(bytes[offset] | (bytes[offset + 1] << 8));
}

void msg_header::set_word(std::size_t offset, std::uint16_t value) {
  bytes[offset] = static_cast<unsigned char>(value & 0xFF);
  bytes[offset + 1] = static_cast<unsigned char>(value >> 8);
}

std::uint32_t msg_header::dword(std::size_t offset) const {
  return std::uint32_t(word(offset)) | (std::uint32_t(word(offset + 2)) << 16);
}

void msg_header::set_dword(std::size_t offset, std::uint32_t value) {
  set_word(offset, std::uint16_t(value & 0xFFFF));
  set_word(offset + 2, std::uint16_t(value >> 16));
}

std::string_view msg_header::text(std::size_t offset, std::size_t size) const {
  const char* start = reinterpret_cast<const char*>(bytes.data() + offset);
  std::size_t n = 0;
  while (n < size && start[n] != '\0') ++n;
  return std::string_view(start, n);
}

void msg_header::set_text(std::size_t offset, std::size_t size, std::string_view value) {
  std::size_t n = std::min(value.size(), size - 1);
  std::memcpy(bytes.data() + offset, value.data(), n);
  std::memset(bytes.data() + offset + n, 0, size - n);
}
