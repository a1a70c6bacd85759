#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The message cycle through real FidoNet software, on loopback only: the board
# (2:2454/100, tarnel and tarneler, CrashMail II keeping its netmail as *.msg)
# and the sysop's node (2:2454/101, where he reads and answers), each with its
# own binkd on 127.0.0.1.
#
#   tools/loopback_roundtrip.sh [--jam] [build directory]
#
# With --jam the board and the sysop's node keep their netmail in a JAM base
# (CrashMail's NETMAIL ... JAM): tarnel writes its report into the board's
# base, CrashMail SCAN is to send it on; the sysop's answer (written with
# crashwrite) travels back into the board's base, where tarneler applies and
# marks it and writes its receipt, which SCAN is to send on too.
#
# Needs crashmail and binkd (apt-get install crashmail binkd). The ports are
# BOARD_PORT and SYSOP_PORT (default 24554 and 24555). Ends with 0 when the
# report reached the sysop's node with its text unchanged and his reply came
# back and was applied; prints what failed otherwise; 3 with --jam when all
# the rest went through but CrashMail could not read the report or the
# receipt from the board's base (see below). Not part of the test
# suite: it depends on those programs and on two free ports.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
kind=msg
if [[ ${1:-} == --jam ]]; then kind=jam; shift; fi
build=$(cd "${1:-build}" && pwd)
board_port=${BOARD_PORT:-24554} sysop_port=${SYSOP_PORT:-24555}
for program in crashmail binkd; do
  command -v "$program" >/dev/null || { echo "loopback_roundtrip.sh: $program is not installed" >&2; exit 2; }
done
work=$(mktemp -d "${TMPDIR:-/tmp}/tarnel-loopback-XXXXXX")
server=
cleanup() {
  [[ -n $server ]] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
  if [[ -n ${KEEP_WORK:-} ]]; then echo "kept $work" >&2; else rm -rf "$work"; fi
}
trap cleanup EXIT
failed() { echo "FAILED: $*" >&2; exit 1; }

# A system: its directories, CrashMail's settings and binkd's configuration.
#   system NAME OWN_ADDRESS OTHER_ADDRESS OWN_PORT OTHER_PORT [more crashmail lines]
system() {
  local d="$work/$1"
  mkdir -p "$d"/{inb,outb,netmail,msg,bad,tmp,pkt}
  local netmail="MSG \"$d/netmail\""
  [[ $kind == jam ]] && netmail="JAM \"$d/msg/NETMAIL\""
  cat >"$d/crashmail.prefs" <<EOF
SYSOP "Sam Sysop"
LOGFILE "$d/crashmail.log"
LOGLEVEL 3
DUPEFILE "$d/dupes" 200
DEFAULTZONE 2
INBOUND "$d/inb"
OUTBOUND "$d/outb"
TEMPDIR "$d/tmp"
CREATEPKTDIR "$d/tmp"
PACKETDIR "$d/pkt"
STATSFILE "$d/crashmail.stats"
MSG_HIGHWATER
AKA $2
DOMAIN "fidonet"
NODE $3 "" ""
ROUTE "*:*/*.*" "$3" $2
NETMAIL "NETMAIL" $2 $netmail
AREA "BAD" $2 MSG "$d/bad"
${6:-}
EOF
  cat >"$d/binkd.cfg" <<EOF
domain fidonet $d/outb 2
address $2@fidonet
sysname "$1"
location "loopback"
sysop "Sam Sysop"
nodeinfo 115200,TCP,BINKP
iport $4
inbound $d/inb
inbound-nonsecure $d/inb
temp-inbound $d/tmp
pid-file $d/binkd.pid
log $d/binkd.log
node $3@fidonet 127.0.0.1:$5 -
EOF
}

# The board's tosser sends the report, which tarnel addresses to the board
# itself, on to the node where the sysop reads his mail.
system board 2:2454/100 2:2454/101 "$board_port" "$sysop_port" \
  $'FILTER SOURCE=EXPORTED and TYPE=NETMAIL and FROMNAME="Tarnel"\nREMAPMSG "*" 2:2454/101'
system sysop 2:2454/101 2:2454/100 "$sysop_port" "$board_port"
board="$work/board" sysop="$work/sysop"

# The board: one area, one file with a placeholder, one without any line.
mkdir -p "$board/files/utils" "$board/tarnel"
printf 'newutil.zip  No description\r\nold.zip      A real description\r\n' >"$board/files/utils/files.bbs"
echo data >"$board/files/utils/newutil.zip"
echo data >"$board/files/utils/old.zip"
netmail_line="$board/netmail"
[[ $kind == jam ]] && netmail_line="$board/msg/NETMAIL JAM"
cat >"$board/tarnel.cfg" <<EOF
Netmail       $netmail_line
Address       2:2454/100
Sysop         Sam Sysop
OutFile       $board/tarnel/undesc.txt
AdoptComment  No description
Password      SECRET
Area 1        $board/files/utils  Utilities
EOF

# Sends what the outbound of $1 holds to $2, whose binkd serves meanwhile.
deliver() {
  binkd -s "$work/$2/binkd.cfg" >"$work/$2/binkd.console" 2>&1 &
  server=$!
  local address=$([[ $2 == sysop ]] && echo 2:2454/101 || echo 2:2454/100)
  for _ in 1 2 3 4 5 6 7 8 9 10; do
    timeout 30 binkd -p -P "$address" "$work/$1/binkd.cfg" >"$work/$1/binkd.console" 2>&1 || true
    [[ -z $(ls -A "$work/$1/outb") ]] && break
    sleep 0.5
  done
  kill "$server"; wait "$server" 2>/dev/null || true; server=
  [[ -z $(ls -A "$work/$1/outb") ]] || failed "binkd of $1 did not deliver (see $work/$1/binkd.console)"
}

# The attribute word of the first message of a JAM base (its header follows the base header's 1024 bytes).
jam_attribute() { od -A n -t x4 -j $((1024 + 52)) -N 4 "$1.jhr" | tr -d ' '; }
# The texts of a JAM base, line by line, without empty lines.
jam_text() { tr -d '\0' <"$1.jdt" | tr '\r' '\n' | grep -a -v '^$'; }

if [[ $kind == jam ]]; then
  # CrashMail II 1.7 fails to read a JAM message whose text is 128 to 255 bytes
  # long, its own too: a report of four files is longer than that.
  for f in second third fourth; do
    echo data >"$board/files/utils/$f.zip"
    printf '%s.zip  No description\r\n' "$f" >>"$board/files/utils/files.bbs"
  done
  echo "Receipt       Yes" >>"$board/tarnel.cfg"
  echo "== tarnel writes the report into the board's JAM base"
  (cd "$board" && "$build/tarnel" -O --quiet --config=tarnel.cfg >/dev/null) || [[ $? -eq 1 ]] || failed "tarnel"
  grep -q -a "Your Report about undescripted files" "$board/msg/NETMAIL.jhr" || failed "no report in $board/msg/NETMAIL"
  jam_text "$board/msg/NETMAIL" >"$work/report.txt"
  echo "   attribute $(jam_attribute "$board/msg/NETMAIL") (Local, Private, TypeNet)"
  echo "== CrashMail II exports it from the base, binkd delivers it, CrashMail II tosses it into the sysop's base"
  crashmail SETTINGS "$board/crashmail.prefs" SCAN >"$board/scan.log" 2>&1
  stopped=
  if grep -q 'Failed to read message' "$board/scan.log"; then
    # Its own messages too: one it tossed with this subject gives the same line.
    stopped="CrashMail II cannot read the report from its JAM base: $(grep -m 1 'Failed to read' "$board/scan.log")"
    echo "   STOPPED: $stopped" >&2
    echo "   (CrashMail II 1.7 reads no JAM message whose subfields take 128 bytes or more; the report stays" >&2
    echo "   in the base, attribute $(jam_attribute "$board/msg/NETMAIL"), and the sysop reads it there)" >&2
  else
    grep -q '1 message exported' "$board/scan.log" || failed "the report was not exported (see $board/scan.log)"
    echo "   after SCAN: attribute $(jam_attribute "$board/msg/NETMAIL")"
    deliver board sysop
    crashmail SETTINGS "$sysop/crashmail.prefs" TOSS >"$sysop/toss.log" 2>&1
    grep -q -a "Your Report about undescripted files" "$sysop/msg/NETMAIL.jhr" 2>/dev/null ||
      failed "the report did not arrive (see $sysop/toss.log)"
    cmp -s "$work/report.txt" <(jam_text "$sysop/msg/NETMAIL") || failed "the report's text changed on the way"
    echo "   in the sysop's JAM base, its text unchanged"
  fi

  echo "== The sysop answers at his node; the answer travels back into the board's JAM base"
  # His editor's reply: the report's lines quoted, the answer under the file's line.
  awk '{ print " > " $0 } /^newutil\.zip/ { print "A handy new utility" }' "$work/report.txt" >"$work/answer.txt"
  crashwrite DIR "$sysop/pkt" FROMNAME "Sam Sysop" FROMADDR 2:2454/101 TONAME Tarnel TOADDR 2:2454/100 \
    SUBJECT SECRET TEXT "$work/answer.txt" >"$sysop/write.log" 2>&1 || failed "crashwrite (see $sysop/write.log)"
  # Not for the sysop's own node: his CrashMail routes it on to the board.
  crashmail SETTINGS "$sysop/crashmail.prefs" TOSSDIR "$sysop/pkt" NOSECURITY >"$sysop/route.log" 2>&1
  deliver sysop board
  crashmail SETTINGS "$board/crashmail.prefs" TOSS >"$board/toss.log" 2>&1
  grep -q -a "SECRET" "$board/msg/NETMAIL.jhr" || failed "the answer did not reach the board's base (see $board/toss.log)"

  echo "== tarneler applies it from the board's JAM base"
  out=$(cd "$board" && "$build/tarneler" --quiet --config=tarnel.cfg) || failed "tarneler: $out"
  [[ $(tr -d '\r' <"$board/files/utils/files.bbs" | head -n 1) == 'newutil.zip  A handy new utility' ]] ||
    failed "files.bbs is $(cat -A "$board/files/utils/files.bbs")"
  echo "   files.bbs: $(head -n 1 "$board/files/utils/files.bbs" | tr -d '\r')"
  reply_at=$(od -A n -t u4 -j 12 -N 4 "$board/msg/NETMAIL.jdx" | tr -d ' ')   # the second message's header
  attribute=$(od -A n -t x4 -j $((reply_at + 52)) -N 4 "$board/msg/NETMAIL.jhr" | tr -d ' ')
  (( 0x$attribute & 0x8 )) || failed "the answer is not marked read (attribute $attribute)"
  echo "   the answer marked read in the base (attribute $attribute)"
  (( $(stat -c %s "$board/msg/NETMAIL.jdx") == 24 )) || failed "no receipt in the board's base"
  echo "== CrashMail II exports the receipt that tarneler wrote into the base"
  crashmail SETTINGS "$board/crashmail.prefs" SCAN >"$board/scan-receipt.log" 2>&1
  if grep -q 'Failed to read message' "$board/scan-receipt.log"; then
    stopped+="${stopped:+; }the receipt neither: $(grep 'Failed to read' "$board/scan-receipt.log" | tail -n 1)"
    echo "   STOPPED: CrashMail II cannot read the receipt either" >&2
  else
    grep -q '1 message exported' "$board/scan-receipt.log" || failed "the receipt was not exported (see $board/scan-receipt.log)"
    echo "   the receipt exported"
  fi
  if [[ -n $stopped ]]; then
    echo "The round trip through JAM bases went through but for CrashMail II: $stopped" >&2
    exit 3
  fi
  echo "The round trip through JAM bases is complete."
  exit 0
fi

echo "== tarnel writes the report into the board's netmail directory"
(cd "$board" && "$build/tarnel" -O --quiet --config=tarnel.cfg >/dev/null) || [[ $? -eq 1 ]] || failed "tarnel"
report="$board/netmail/2.msg"
[[ -f $report ]] || failed "no report $report"
echo "== CrashMail II exports it, binkd delivers it, CrashMail II tosses it at the sysop's node"
crashmail SETTINGS "$board/crashmail.prefs" SCAN >"$board/scan.log" 2>&1
grep -q '1 message exported' "$board/scan.log" || failed "the report was not exported (see $board/scan.log)"
deliver board sysop
crashmail SETTINGS "$sysop/crashmail.prefs" TOSS >"$sysop/toss.log" 2>&1
arrived=$(grep -l -a "Your Report about undescripted files" "$sysop"/netmail/*.msg | head -n 1) ||
  failed "the report did not arrive (see $sysop/toss.log)"
# Its text, CR LF or CR ends alike, without the control lines the tossers add.
text() { tail -c +191 "$1" | tr -d '\0' | tr '\r' '\n' | grep -a -v $'^\x01' | grep -a -v '^$'; }
cmp -s <(text "$report") <(text "$arrived") || failed "the report's text changed on the way"
echo "   delivered as $(basename "$arrived"), its text unchanged"

echo "== The sysop answers at his node; the answer travels back"
printf 'newutil.zip  A handy new utility\n' >"$work/answers.txt"
reply=$("$here/sample/reply/write_reply.sh" "$sysop/netmail" SECRET "$work/answers.txt")
# From his node to the board's Tarnel, Private and Local: written here.
python3 - "$reply" <<'EOF'
import sys
path = sys.argv[1]
b = bytearray(open(path, "rb").read())
word = lambda o: b[o] | (b[o + 1] << 8)
def put(o, v):
    b[o], b[o + 1] = v & 0xFF, v >> 8
dest_node, orig_node, dest_net, orig_net = word(166), word(168), word(174), word(172)
put(166, orig_node); put(168, dest_node); put(174, orig_net); put(172, dest_net)
put(186, 0x0101)
open(path, "wb").write(b)
EOF
crashmail SETTINGS "$sysop/crashmail.prefs" SCAN >"$sysop/scan.log" 2>&1
grep -q '1 message exported' "$sysop/scan.log" || failed "the reply was not exported (see $sysop/scan.log)"
deliver sysop board
crashmail SETTINGS "$board/crashmail.prefs" TOSS >"$board/toss.log" 2>&1

echo "== tarneler applies it on the board"
out=$(cd "$board" && "$build/tarneler" --quiet --config=tarnel.cfg) || failed "tarneler: $out"
grep -q "Processing Message" <<<"$out" || failed "tarneler found no reply: $out"
[[ $(tr -d '\r' <"$board/files/utils/files.bbs") == $'newutil.zip  A handy new utility\nold.zip      A real description' ]] ||
  failed "files.bbs is $(cat -A "$board/files/utils/files.bbs")"
echo "   files.bbs: $(head -n 1 "$board/files/utils/files.bbs" | tr -d '\r')"
echo "The round trip is complete."
