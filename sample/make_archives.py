#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-2.0-or-later
"""Writes the small real archives of the sample board, each with the
description its uploader packed into it, for tarneler --archives."""
import os, zipfile

files = os.path.join(os.path.dirname(os.path.abspath(__file__)), "board", "BBS", "FILES")
stamp = (1995, 11, 20, 12, 0, 0)

def zip_file(path, members):
    with zipfile.ZipFile(os.path.join(files, path), "w", zipfile.ZIP_DEFLATED) as z:
        for name, data in members:
            z.writestr(zipfile.ZipInfo(name, stamp), data)

zip_file("UTILS/NEWUTIL.ZIP", [
    ("NEWUTIL.COM", b"\xb4\x4c\xcd\x21"),
    ("FILE_ID.DIZ", b"NewUtil 1.0 - sorts directories\r\nby date, size or name.\r\nFreeware.\r\n"),
])
zip_file("UTILS/TOOLBOX.ZIP", [  # no description inside: left for the lists
    ("TOOLBOX.TXT", b"Twelve tools\r\n"),
    ("DOCS/FILE_ID.DIZ", b"Not the archive's own description\r\n"),
])
zip_file("GAMES/NEWGAME.ZIP", [
    ("STAR.EXE", b"MZ"),
    ("FILE_ID.DIZ", b"\x1b[1;36m\xdb\xdb\xdb \x1b[1;33mSTAR TRADER 2.0\x1b[1;36m \xdb\xdb\xdb\x1b[0m\r\n"
                    b"  Space trading game in 256 colours\r\n"
                    b"\xc4\xc4 for VGA and Sound Blaster \xc4\xc4\r\n\x1a"),
])
zip_file("GAMES/OLDGAME.ZIP", [
    ("ADVENT.EXE", b"MZ"),
    ("DESC.SDI", b"Text adventure from 1989, in English\r\n"),
])
