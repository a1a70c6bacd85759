#!/bin/sh
# Runs the programs on a copy of the sample board and shows what they wrote.
#   sample/demo.sh [build directory]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-build}" && pwd)
board=$(mktemp -d "${TMPDIR:-/tmp}/tarnel-demo-XXXXXX")
trap 'rm -rf "$board"' EXIT
cp -R "$here/board/." "$board/"

# The board lives on drive C: of a DOS machine; here C: is the copy.
export TARNEL_DRIVE_C="$board" FD='C:\FD' RA='C:\BBS'
"$build/make_sysfiles" fdsys "$board/FD/FD.SYS" 'C:\FD\NETMAIL\' 2:2454/100.0 'Sam Sysop'
"$build/make_sysfiles" filesra "$board/BBS/FILES.RA" \
  'C:\BBS\FILES\UTILS' 'C:\BBS\FILES\GAMES' 'C:\BBS\FILES\TEXTS\' 'C:\BBS\FILES\ARCHIVE'
cd "$board"

# DOS text in code page 437, shown on this console.
show() { tr -d '\r' < "$1" | iconv -f CP437 -t UTF-8 | sed 's/\x01/^A/g'; }

echo "== tarnel -L: the report of undescribed files (log mode)"
"$build/tarnel" -L && rc=0 || rc=$?
echo; echo "-- exit code $rc; BBS/Undesc.Txt:"
show BBS/Undesc.Txt

echo; echo "== tarnel -O: the same report as a netmail message to the sysop"
"$build/tarnel" -O && rc=0 || rc=$?
msg=$(ls FD/NETMAIL/*.MSG | head -n 1)
echo; echo "-- exit code $rc; header of $msg:"
head -c 190 "$msg" | od -A d -c | head -n 12
echo "-- its text:"
tail -c +191 "$msg" > "$board/body.txt"
show "$board/body.txt"
