#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# Runs both cycles on copies of the sample board and shows what the programs wrote.
#   sample/demo.sh [build directory]
# Each run names the exit code it expects; another code, or anything written to
# standard error by any step, ends the demo with exit code 1.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-build}" && pwd)
copies=$(mktemp -d "${TMPDIR:-/tmp}/tarnel-demo-XXXXXX")
errors="$copies.stderr"
exec 3>&2 2>"$errors"
finish() {
  status=$?
  rm -rf "$copies"
  if [ -s "$errors" ]; then
    cat "$errors" >&3
    echo "demo.sh: a step wrote to standard error (above)" >&3
    status=1
  fi
  rm -f "$errors"
  [ "$status" = 0 ] || status=1
  exit "$status"
}
trap finish EXIT

# A fresh copy of the sample board as drive C: of its DOS machine, with the
# mailer's FD.SYS and the board's FILES.RA, and the working directory at its root.
fresh_board() {
  board="$copies/$1"
  mkdir -p "$board"
  cp -R "$here/board/." "$board/"
  export TARNEL_DRIVE_C="$board" FD='C:\FD' RA='C:\BBS'
  "$build/make_sysfiles" fdsys "$board/FD/FD.SYS" 'C:\FD\NETMAIL\' 2:2454/100.0 'Sam Sysop'
  "$build/make_sysfiles" filesra "$board/BBS/FILES.RA" \
    'C:\BBS\FILES\UTILS' 'C:\BBS\FILES\GAMES' 'C:\BBS\FILES\TEXTS\' 'C:\BBS\FILES\ARCHIVE'
  cd "$board"
}

# DOS text in code page 437, shown on this console; control lines start with ^A.
show() { tr -d '\r' < "$1" | iconv -f CP437 -t UTF-8 | sed 's/\x01/^A/g'; }
# Message text: lines may end in a bare CR, as mail software stores them.
show_text() { tail -c +191 "$1" | tr '\r' '\n' | sed '/^$/N;/^\n$/D' | iconv -f CP437 -t UTF-8 | sed 's/\x01/^A/g'; }
# run CODE COMMAND...: shows the command and its exit code, which must be CODE.
run() {
  want=$1; shift
  echo "\$ $*"; "$@" && rc=0 || rc=$?; echo; echo "-- exit code $rc"
  [ "$rc" = "$want" ] || { echo "demo.sh: $* ended with exit code $rc, not $want" >&2; exit 1; }
}
areas() {
  for area in UTILS GAMES TEXTS ARCHIVE; do
    echo "-- BBS/FILES/$area: $(cd "BBS/FILES/$area" && ls | grep -iv '^files.bbs$' | tr '\n' ' ')"
    show BBS/FILES/$area/[Ff][Ii][Ll][Ee][Ss].[Bb][Bb][Ss]
  done
}

echo "==== The message cycle"
fresh_board message
echo; echo "== tarnel -L leaves the report of undescribed files"
run 1 "$build/tarnel" -L
show BBS/UNDESC.TXT

echo; echo "== tarnel -O sends it to the sysop as netmail (-O: on any day)"
run 1 "$build/tarnel" -O
echo "-- header of FD/NETMAIL/2.msg (never 1.msg, which Linux tossers keep for themselves):"
head -c 190 FD/NETMAIL/2.msg | od -A d -c | head -n 12
echo "-- its text:"
show_text FD/NETMAIL/2.msg

echo; echo "== The sysop answers in the message editor (password SECRET; quoted with the initials " T> ")"
reply=$("$here/reply/write_reply.sh" --initials FD/NETMAIL SECRET)
echo "-- $reply:"
show_text "$reply"

echo; echo "== The areas before tarneler"
areas
echo; echo "== tarneler --dry-run shows what it would do and changes nothing"
run 0 "$build/tarneler" --dry-run --quiet
echo "-- FD/NETMAIL: $(ls FD/NETMAIL | tr '\n' ' ')(the reply is still unread)"
echo; echo "== tarneler applies the reply"
run 0 "$build/tarneler"
echo; echo "== The areas after tarneler"
areas
echo "-- FD: $(ls FD | tr '\n' ' ')"
echo "   (no journal TARNELER.JNL is left; the empty TARNELER.LCK stays and locks nothing once the run is over)"
echo; echo "== A second run passes over the reply, now marked received"
run 0 "$build/tarneler"

echo; echo "==== Word back by netmail (Receipt Yes)"
fresh_board receipt
printf 'Receipt       Yes                     ; tarneler: a receipt to the reply'"'"'s sender\r\n' >> Tarnel.Cfg
"$build/tarnel" -O --quiet >/dev/null && rc=0 || rc=$?
[ "$rc" = 1 ] || { echo "demo.sh: tarnel -O ended with exit code $rc, not 1" >&2; exit 1; }
reply=$("$here/reply/write_reply.sh" --initials FD/NETMAIL SECRET)
echo; echo "== tarneler applies the reply and writes its receipt"
run 0 "$build/tarneler" --quiet
receipt=$(ls FD/NETMAIL/*.[Mm][Ss][Gg] | sort -t/ -k3 -n | tail -n 1)
echo "-- header of $receipt (from Tarnel to the reply's sender, Private and Local):"
head -c 190 "$receipt" | od -A d -c | head -n 12
echo "-- its text (CR LF lines, as tarnel writes its report):"
tail -c +191 "$receipt" | tr -d '\r' | iconv -f CP437 -t UTF-8 | sed 's/\x01/^A/g'

echo; echo "==== The foreign list cycle"
fresh_board foreign
mkdir -p LISTS && cp "$here/foreign/"*.LST LISTS/
echo; echo "== tarnel -L leaves the report"
run 1 "$build/tarnel" -L
echo; echo "== tarneler -F looks its files up in two other systems' lists"
run 1 "$build/tarneler" '-FC:\LISTS\BIGBOX.LST' '-FC:\LISTS\OLDNODE.LST'
echo; echo "== The areas after tarneler -F"
areas

echo; echo "==== The descriptions inside the files"
fresh_board archives
mkdir -p LISTS && cp "$here/foreign/"*.LST LISTS/
echo; echo "== tarnel -L leaves the report"
run 1 "$build/tarnel" -L
echo; echo "== tarneler --archives reads FILE_ID.DIZ or DESC.SDI from each file; -F: the lists for the rest"
run 1 "$build/tarneler" --archives '-FC:\LISTS\OLDNODE.LST'
echo; echo "== The areas after tarneler --archives"
areas

echo; echo "==== The message cycle on a Linux-native system"
# binkd and CrashMail II beside it: the netmail as *.msg (1.msg is the
# tosser's high-water mark), the areas under one host directory, and a
# tarnel.cfg that names them all: no FD.SYS, no FILES.RA, no list of all files.
unset TARNEL_DRIVE_C FD RA
ftn="$copies/linux/srv/ftn"
mkdir -p "$ftn"
cp -R "$here/linux/ftn/." "$ftn/"
sed "s|/srv/ftn|$ftn|g" "$here/linux/tarnel.cfg" > "$copies/linux/tarnel.cfg"
cd "$copies/linux"
# This board keeps its files.bbs in UTF-8 with LF line ends (Charset UTF-8):
# shown as they are, line ends and all.
show_utf8() { sed 's/\r$/ [CR LF]/; s/\x01/^A/g' "$1"; }
show_text_utf8() { tail -c +191 "$1" | tr '\r' '\n' | sed '/^$/N;/^\n$/D' | sed 's/\x01/^A/g'; }
larea() {
  for area in utils games nodelist texts; do
    echo "-- $ftn/files/$area: $(cd "$ftn/files/$area" && ls | grep -v '^files.bbs$' | tr '\n' ' ')"
    if [ -e "$ftn/files/$area/files.bbs" ]; then show_utf8 "$ftn/files/$area/files.bbs"
    else echo "   (no files.bbs)"; fi
  done
}
echo "-- tarnel.cfg:"; sed "s|$copies/linux||g" tarnel.cfg | grep -v '^;'
echo; echo "== tarnel -L: the report from the areas' files.bbs and directories"
run 1 "$build/tarnel" -L --config=tarnel.cfg
show_utf8 "$ftn/tarnel/undesc.txt"
echo; echo "== tarnel -O sends it: Local, as the next *.msg of the netmail directory"
run 1 "$build/tarnel" -O --config=tarnel.cfg
echo "-- $ftn/netmail: $(ls "$ftn/netmail" | tr '\n' ' ')"
echo "-- its attribute word (offset 186): $(od -A n -t x2 -j 186 -N 2 "$ftn/netmail/2.msg")"
echo; echo "== The sysop answers (password SECRET)"
reply=$("$here/reply/write_reply.sh" "$ftn/netmail" SECRET "$here/linux/answers.txt")
echo "-- $(basename "$reply"):"
show_text_utf8 "$reply"
echo; echo "== The areas before tarneler"
larea
echo; echo "== tarneler applies the reply"
run 0 "$build/tarneler" --config=tarnel.cfg
echo; echo "== The areas after tarneler"
larea
