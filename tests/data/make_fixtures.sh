#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# Remakes the archive fixtures of the tests in this directory (arj, 7z, zip and
# python3 needed). Each archive holds FILE_ID.DIZ at its top and, where the
# format has directories, docs/FILE_ID.DIZ below it.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir docs
printf 'Disk editor for DOS\r\n  sectors and FATs\r\n' > FILE_ID.DIZ
printf 'Not the top level\r\n' > docs/FILE_ID.DIZ
printf 'read me\r\n' > README.TXT
rm -f "$here"/DISKED.ARJ "$here"/GARBLED.ARJ "$here"/DISKED.7Z "$here"/LOCKED.7Z "$here"/LOCKED.ZIP
arj a -r "$here/DISKED.ARJ" docs/FILE_ID.DIZ FILE_ID.DIZ README.TXT >/dev/null
arj a -gsecret "$here/GARBLED.ARJ" FILE_ID.DIZ >/dev/null
7z a -bd "$here/DISKED.7Z" docs/FILE_ID.DIZ FILE_ID.DIZ README.TXT >/dev/null
7z a -bd -mhe=on -psecret "$here/LOCKED.7Z" FILE_ID.DIZ >/dev/null
zip -q -P secret "$here/LOCKED.ZIP" FILE_ID.DIZ
python3 "$here/make_fixtures.py"

# The ARJ reader's fixtures: one text at every method. The text has the
# words of a description and bytes of every value, some of them rare, so
# that the codes of methods 1 to 3 are long as well as short.
python3 - > ARJTEXT.DIZ <<'PY'
import sys
words = [b"disk", b"editor", b"for", b"DOS", b"sectors", b"FATs", b"the", b"board", b"file", b"shareware"]
x, out = 12345, bytearray()
def rnd(n):
    global x
    x = (x * 1103515245 + 12345) % 2**31
    return (x >> 8) % n
while len(out) < 6000:
    line = b" ".join(words[rnd(len(words))] for _ in range(3 + rnd(9)))
    if rnd(4) == 0:
        line += bytes([128 + rnd(128) if rnd(3) else rnd(256)]) * (1 + rnd(3))
    out += line + b"\r\n"
for b in range(256):
    out += bytes([b]) * (1 + (b * 7) % 5)
sys.stdout.buffer.write(bytes(out))
PY
cp ARJTEXT.DIZ "$here/ARJTEXT.DIZ"
cp ARJTEXT.DIZ FILE_ID.DIZ
for m in 0 1 2 3 4; do
  rm -f "$here/ARJ_M$m.ARJ"
  arj a -m$m "$here/ARJ_M$m.ARJ" FILE_ID.DIZ >/dev/null
done
# The same archive with its member's method changed to 7, which only the arj
# program could know (and does not): the header's CRC made to fit.
python3 - "$here/ARJ_M1.ARJ" "$here/ARJ_M7.ARJ" <<'PY'
import sys, zlib
a = bytearray(open(sys.argv[1], "rb").read())
h = 4 + (a[2] | a[3] << 8) + 4 + 2 + 4
size = a[h - 2] | a[h - 1] << 8
a[h + 5] = 7
a[h + size:h + size + 4] = zlib.crc32(bytes(a[h:h + size])).to_bytes(4, "little")
open(sys.argv[2], "wb").write(a)
PY

# The ZIPs of PKZIP 1.x's methods, from ARJTEXT.DIZ, by our own encoders
# (check them with `unzip -t`).
python3 "$here/make_zip_fixtures.py"
