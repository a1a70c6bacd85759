// SPDX-License-Identifier: GPL-2.0-or-later
// The description member of an ARJ archive: its headers walked and checked,
// the member unpacked here, or by the arj program where it is packed in a way
// that is not read here (another method, a member split over volumes).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "tarneler/adoption/diz_read.h"

// The first bytes of every ARJ archive.
bool is_arj_start(std::string_view head);

// Memory for the archive's headers, the packed and the unpacked member, kept
// from one archive to the next; never cleared, since every byte used is
// written first.
class ArjScratch {
 public:
  static constexpr std::size_t kWindow = 16 * 1024;  // of the file, where the headers are read
  unsigned char* window() { return grow(window_, window_size_, kWindow); }
  unsigned char* packed(std::size_t n) { return grow(packed_, packed_size_, n); }
  unsigned char* unpacked(std::size_t n) { return grow(unpacked_, unpacked_size_, n); }

 private:
  static unsigned char* grow(std::unique_ptr<unsigned char[]>& p, std::size_t& size, std::size_t n);
  std::unique_ptr<unsigned char[]> window_, packed_, unpacked_;
  std::size_t window_size_ = 0, packed_size_ = 0, unpacked_size_ = 0;
};

// The description of the ARJ archive open as `fd` (host path `file`),
// `file_size` bytes long; `arj` is the arj program, when installed.
DizRead read_arj_diz(int fd, const std::string& file, std::uint64_t file_size, const std::optional<std::string>& arj,
                     ArjScratch& scratch);
