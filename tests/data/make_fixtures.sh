#!/bin/sh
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
