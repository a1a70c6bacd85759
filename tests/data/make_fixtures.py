#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""Writes the small archives of the archive tests that no tool on the build
machine can make: an LHA (level 0 header, stored) and a RAR 4 (stored). Each
holds FILE_ID.DIZ at its top and docs/FILE_ID.DIZ below it. The ARJ, 7-Zip and
encrypted ZIP fixtures are made with arj, 7z and zip (see make_fixtures.sh).
Check them with `lha t`, `7z t`. The LHAs that begin like compressed streams
are made here too; the ZIPs of PKZIP 1.x by make_zip_fixtures.py."""
import struct, zlib, os

top = b"Disk editor for DOS\r\n  sectors and FATs\r\n"
sub = b"Not the top level\r\n"
members = [("docs\\FILE_ID.DIZ", sub), ("FILE_ID.DIZ", top), ("README.TXT", b"read me\r\n")]

def crc16(data):  # the ARC/LHA CRC-16, reflected polynomial 0xA001
    crc = 0
    for b in data:
        crc ^= b
        for _ in range(8):
            crc = (crc >> 1) ^ 0xA001 if crc & 1 else crc >> 1
    return crc

def lha():
    out = b""
    for name, data in members:
        n = name.encode()
        body = b"-lh0-" + struct.pack("<IIIBB", len(data), len(data), 0x2B2D6000, 0x20, 0) + bytes([len(n)]) + n + struct.pack("<H", crc16(data))
        out += bytes([len(body), sum(body) & 0xFF]) + body + data
    return out + b"\x00"

def rar():
    def block(htype, flags, rest):
        size = 7 + len(rest)
        head = struct.pack("<BHH", htype, flags, size) + rest
        return struct.pack("<H", zlib.crc32(head) & 0xFFFF) + head
    out = b"Rar!\x1a\x07\x00" + block(0x73, 0, b"\x00" * 6)
    for name, data in members:
        n = name.encode()
        rest = struct.pack("<IIBIIBBHI", len(data), len(data), 0, zlib.crc32(data), 0x2B2D6000, 20, 0x30, len(n), 0x20) + n
        out += block(0x74, 0x8000, rest) + data
    return out + block(0x7B, 0x4000, b"")

def lha_member(level, name, data, t=0):
    """A stored member with a level 0 or 1 header (level 1: made on MS-DOS, no
    extended header); `t` goes into the time stamp's lowest byte."""
    n = name.encode()
    tail = b"M\x00\x00" if level == 1 else b""
    body = b"-lh0-" + struct.pack("<IIIBB", len(data), len(data), 0x2B2D6000 | t, 0x20, level) + bytes([len(n)]) + n \
        + struct.pack("<H", crc16(data)) + tail
    return bytes([len(body), sum(body) & 0xFF]) + body + data

def lha_lead(level, lead, first):
    """An LHA whose first two bytes (the first header's size and checksum) are
    `lead`, those of a compressed stream: the first name's length gives the
    size, the time stamp's lowest byte the checksum."""
    head = next(m for m in (lha_member(level, first, b"about this\r\n", t) for t in range(256)) if m[1] == lead[1])
    assert head[0] == lead[0], first
    return head + lha_member(level, "FILE_ID.DIZ", top) + b"\x00"

here = os.path.dirname(os.path.abspath(__file__))
open(os.path.join(here, "DISKED.LZH"), "wb").write(lha())
open(os.path.join(here, "DISKED.RAR"), "wb").write(rar())
# LHAs that begin like a compress (1F 9D: level 0, a 9-letter first name) and
# a gzip stream (1F 8B: level 1, a 6-letter first name).
open(os.path.join(here, "LEAD9D.LZH"), "wb").write(lha_lead(0, [0x1F, 0x9D], "ABOUT.TXT"))
open(os.path.join(here, "LEAD8B.LZH"), "wb").write(lha_lead(1, [0x1F, 0x8B], "AB.TXT"))
