// SPDX-License-Identifier: GPL-2.0-or-later
// The 190-byte header of a stored netmail message (FTS-0001). The header is
// kept as the bytes on disk, so that everything the programs do not change is
// written back exactly as read.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/address.h"

struct msg_header {
  static constexpr std::size_t kSize = 190;
  // Offsets of the fields.
  static constexpr std::size_t fromUserName = 0;   // 36 bytes
  static constexpr std::size_t toUserName = 36;    // 36 bytes
  static constexpr std::size_t subject = 72;       // 72 bytes
  static constexpr std::size_t DateTime = 144;     // 20 bytes
  static constexpr std::size_t timesRead = 164;
  static constexpr std::size_t destNode = 166;
  static constexpr std::size_t origNode = 168;
  static constexpr std::size_t cost = 170;
  static constexpr std::size_t origNet = 172;
  static constexpr std::size_t destNet = 174;
  static constexpr std::size_t fill = 176;         // 8 bytes; the first 4 carry the time of writing
  static constexpr std::size_t replyTo = 184;
  static constexpr std::size_t Attribute = 186;
  static constexpr std::size_t nextReply = 188;

  static constexpr std::uint16_t kPrivate = 0x0001;
  static constexpr std::uint16_t kReceived = 0x0004;
  static constexpr std::uint16_t kLocal = 0x0100;

  std::array<unsigned char, kSize> bytes{};

  // The header's bytes as they are written.
  std::string_view raw() const { return std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()); }

  std::uint16_t word(std::size_t offset) const;
  void set_word(std::size_t offset, std::uint16_t value);
  std::uint32_t dword(std::size_t offset) const;
  void set_dword(std::size_t offset, std::uint32_t value);
  // The zero-terminated text of a field of `size` bytes (the bytes behind the
  // terminator are not part of it).
  std::string_view text(std::size_t offset, std::size_t size) const;
  // Writes a text and its terminator; a text that does not fit is cut to size - 1.
  void set_text(std::size_t offset, std::size_t size, std::string_view value);
};

// The addresses a message travels between: the nets and nodes of its header,
// with the zones and points that its INTL, FMPT and TOPT control lines give.
struct MessageAddresses {
  Address from, to;
  bool intl = false;  // an INTL line gave the zones and nodes
  // What a receipt needs to know of the sender: one INTL and at most one FMPT
  // line name it plainly; more of them, or an FMPT that names no point, do not.
  unsigned intl_lines = 0;              // INTL lines read
  unsigned fmpt_lines = 0;              // FMPT lines, whatever their value
  std::optional<std::string> odd_fmpt;  // the value of the last FMPT line that names no point of 1 to 32767
};

// The addresses the header alone gives: no zones, no points.
MessageAddresses header_addresses(const msg_header& h);

// Takes one control line into `a` when it is an INTL, FMPT or TOPT line: the
// line without its leading 0x01 and without its line end, the keyword in any
// case, with or without a colon, one blank behind it ("INTL: ..." as some FTN
// libraries write it), the address or point number written plainly ("TOPT 3",
// not "TOPT 03" nor "TOPT 3 "). Every FMPT line is taken and counted; one
// whose value is no point of 1 to 32767 leaves the point as it was and is
// kept in `odd_fmpt`. Gives false, changing nothing, for any other line.
bool take_control_line(std::string_view line, MessageAddresses& a);
