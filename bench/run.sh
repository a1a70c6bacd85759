#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Measures the programs on generated boards, each beside a plain tool doing a
# like job over the same data in the same run, and prints each ratio against
# its goal. The parts (the third argument picks them, by these names):
#
#   list        tarnel -L and -L --quiet, 10,000,000 list lines        beside grep -c -i
#   native      tarnel -L --quiet on a Linux-native board of 400 areas of
#               50 files, its report made from the areas themselves     beside find + awk
#   foreign     tarneler -F --quiet on a Linux-native board of 400 areas:
#               reports of 2,000, 20,000 and 200,000 entries, each with
#               one list and with ten (1,500,000 lines; 2,000,000 for
#               200,000 entries) of varied names, lengths, line ends   beside an awk join, synced
#   shortlines  -F over 1,500,000 lines of 50 bytes whose names share
#               the report's base names (as lists for -NOEXT do)      beside an awk join, synced
#   reply       a reply of 5,000 answers to an area of 20,000 files    beside an awk join
#   bigreply    a reply of 1,000 answers (960 descriptions, 20 moves,
#               20 kills) to one area of 200,000 files                 beside an awk join, synced
#   bigarea     a few answers to one files.bbs of 90 MB (2,000,000
#               lines): time, and memory per byte of it                beside an awk join, synced
#   areas       -F over 40 areas of 20,000 lines, one adoption each:
#               the peak memory, and what it writes (its journal)      beside an awk join, synced
#   archives    --archives over 2,000 ZIPs, 2,000 ARJs, and a board
#               of 1,000 of each                                       beside python3's zipfile
#   moves       a reply of 50,000 answers to an area of 50,000 files,
#               3,500 of them moves into an area of 200,000 lines:
#               time, its fsyncs, and memory per answer               beside an awk rewrite of both
#                                                                      files.bbs, each synced, the
#                                                                      files moved, and each
#                                                                      directory synced once
#   powercut    the full square of power cuts (a first cut at every
#               call of a run, then every call of the run that
#               finishes it): the tests' disabled sweep, timed alone
#   longlines   the peak memory of input without sensible line ends:
#               -F with a list of one 100 MB line, -F with ten sparse
#               1 GB lists without a line end, a reply of one 100 MB
#               line, a reply with an answer of 100 MB                 beside wc -l
#   manyareas   tarnel -L --quiet over a Linux-native board without a
#               list of all files: 100,000 files in 100, 2,000 and
#               5,000 areas, 50,000 and 200,000 in 5,000; and a DOS
#               board of 200 areas (FILES.RA) of 100 files each; then
#               tarneler -F --quiet over the boards of 100,000 files in
#               100, 2,000 and 5,000 areas, a list describing every
#               file their reports name                                beside find | wc -l
#
# The awk join beside -F does -F's matching: each list line's name against
# the report's names without regard to case, the first real description
# (not empty, not an adopt comment, its download counter dropped) adopted,
# and the files.bbs of each area that gets one written anew and synced.
#
#   bench/run.sh BUILD_DIR [RUNS [PARTS]]
#
# BUILD_DIR is a Release build; RUNS defaults to 5; PARTS, a comma-separated
# choice of the names above, defaults to all. LIST_LINES sets the length of the
# file list (default 10,000,000). SWEEP sets -F's sizes, as space-parted
# ENTRIES:LISTS:LINES (default the six above). With KEEP_BENCH_DATA set the
# generated board stays, for a profiler.
#
# A program and its yardstick run in turns (A B A B ...), so that a machine
# that gets busier or calmer during the run does not tilt their ratio. Every
# run's console output goes to a pipe, as in a cron job. The programs and the
# awk joins run under /usr/bin/time -v for their peak memory. The programs run
# in the caller's locale (under a UTF-8 one they translate their code page 437
# console text); the yardsticks in the C locale, which is how code page 437
# text is read byte by byte (under UTF-8, grep -i is several times slower on it
# and would flatter the programs). The data lives in a temporary directory
# that is removed at the end.
set -euo pipefail
# The data is made byte by byte, whatever the locale.
c() { LC_ALL=C "$@"; }

all_parts=list,native,foreign,shortlines,reply,bigreply,bigarea,areas,archives,moves,powercut,longlines,manyareas
if (( $# < 1 )); then
  echo "usage: bench/run.sh BUILD_DIR [RUNS [$all_parts]]" >&2
  exit 2
fi
build=$(cd "$1" && pwd)
runs=${2:-5}
parts=,${3:-$all_parts},
chosen=${3-}
for part in ${chosen//,/ }; do
  [[ ,$all_parts, == *",$part,"* ]] || { echo "bench/run.sh: unknown part '$part'" >&2; exit 2; }
done
part() { [[ $parts == *",$1,"* ]]; }
for tool in tarnel tarneler make_sysfiles; do
  [[ -x $build/$tool ]] || { echo "bench/run.sh: $build/$tool is missing - build first" >&2; exit 2; }
done
[[ -x /usr/bin/time ]] || { echo "bench/run.sh: /usr/bin/time is needed (Debian package time)" >&2; exit 2; }
list_lines=${LIST_LINES:-10000000}

work=$(mktemp -d "${TMPDIR:-/tmp}/tarnel-bench-XXXXXX")
trap '[[ -n ${KEEP_BENCH_DATA-} ]] || rm -rf "$work"' EXIT
cd "$work"
# The board is drive C: of its DOS machine.
export TARNEL_DRIVE_C=$work FD='C:\' RA='C:\'

# ---------------------------------------------------------------- timing

# Runs a command with its output into a pipe; exit codes 0 and 1 are results,
# anything else ends the benchmark.
piped() {
  local rc
  set +e
  "$@" 2>&1 | cat >/dev/null
  rc=${PIPESTATUS[0]}
  set -e
  if (( rc > 1 )); then
    echo "bench/run.sh: '$*' failed with exit code $rc" >&2
    exit 2
  fi
}
# The same under /usr/bin/time -v, which notes the peak memory for timed().
metered() {
  local rc
  set +e
  /usr/bin/time -v -o "$work/.time" "$@" 2>&1 | cat >/dev/null
  rc=${PIPESTATUS[0]}
  set -e
  if (( rc > 1 )); then
    echo "bench/run.sh: '$*' failed with exit code $rc" >&2
    exit 2
  fi
}

# timed NAME JOB: one run of the shell function JOB; its time in microseconds
# goes to times[NAME], the largest peak memory (kB) of its metered runs to
# peak[NAME], the most it wrote to files (its "file system outputs", 512-byte
# blocks) to wrote[NAME].
declare -A times=() peak=() wrote=() result=()
timed() {
  local name=$1 job=$2 start end kb blocks
  rm -f "$work/.time"
  start=${EPOCHREALTIME/[.,]/}  # microseconds, whatever the locale's decimal point
  "$job"
  end=${EPOCHREALTIME/[.,]/}
  times[$name]="${times[$name]-} $((end - start))"
  if [[ -f $work/.time ]]; then
    kb=$(c awk -F': ' '/Maximum resident set size/ { print $2 }' "$work/.time")
    blocks=$(c awk -F': ' '/File system outputs/ { print $2 }' "$work/.time")
    (( kb > ${peak[$name]-0} )) && peak[$name]=$kb
    (( blocks > ${wrote[$name]-0} )) && wrote[$name]=$blocks
  fi
  return 0
}

# alternate NAME SETUP JOB [NAME SETUP JOB ...]: $runs rounds, each running
# every JOB once after its SETUP (untimed), in the order given; then leaves
# "min median" in seconds in result[NAME] and prints them.
alternate() {
  local i k names=()
  for ((i = 0; i < runs; i++)); do
    for ((k = 1; k <= $#; k += 3)); do
      "${@:k+1:1}"
      timed "${@:k:1}" "${@:k+2:1}"
    done
  done
  for ((k = 1; k <= $#; k += 3)); do
    local name=${@:k:1}
    result[$name]=$(printf '%s\n' ${times[$name]} | c sort -n |
      c awk '{ t[NR] = $1 / 1e6 } END { m = NR % 2 ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2; printf "%.4f %.4f", t[1], m }')
    c awk -v n="$name" -v r="${result[$name]}" -v kb="${peak[$name]-}" 'BEGIN {
      split(r, t, " ")
      printf "  %-50s min %8.3f s   median %8.3f s%s\n", n, t[1], t[2], kb == "" ? "" : sprintf("   peak %7.1f MB", kb / 1024) }'
  done
}
no_setup() { :; }

# ratio NAME YARDSTICK [GOAL]: the ratio of the medians (and of the minima, which
# a busy machine disturbs less), and whether the medians meet the goal.
ratio() {
  c awk -v a="${result[$1]}" -v b="${result[$2]}" -v g="${3-}" -v n="$1" -v y="$2" 'BEGIN {
    split(a, ta, " "); split(b, tb, " ")
    r = tb[2] > 0 ? ta[2] / tb[2] : 0; rmin = tb[1] > 0 ? ta[1] / tb[1] : 0
    v = g == "" ? "" : (r <= g ? sprintf("   goal <= %s x: met", g) : sprintf("   goal <= %s x: MISSED", g))
    printf "  %-44s %6.2f x (min %5.2f x)  %s%s\n", n, r, rmin, y, v }'
}

# memory NAME LIMIT_MB [BYTES]: the peak memory of NAME's runs against LIMIT_MB,
# and per byte of a file of BYTES bytes when given.
memory() {
  c awk -v n="$1" -v kb="${peak[$1]-0}" -v g="$2" -v bytes="${3-}" 'BEGIN {
    mb = kb / 1024
    per = bytes == "" ? "" : sprintf(" (%.2f bytes per byte of its %.1f MB)", kb * 1024 / bytes, bytes / 1048576)
    printf "  %-44s peak %7.1f MB%s   goal <= %d MB: %s\n", n, mb, per, g, mb <= g ? "met" : "MISSED" }'
}

# written NAME BYTES GOAL: what NAME's runs wrote to files, against the BYTES
# of the files it rewrites: the new texts once, and beside them a journal of
# steps and checksums, not of whole files.
written() {
  c awk -v n="$1" -v blocks="${wrote[$1]-0}" -v bytes="$2" -v g="$3" 'BEGIN {
    w = blocks * 512; r = bytes > 0 ? w / bytes : 0
    printf "  %-44s wrote %7.1f MB, %.2f x the %.1f MB of files.bbs   goal <= %s x: %s\n", n, w / 1048576, r,
      bytes / 1048576, g, r <= g ? "met" : "MISSED" }'
}

# per_file NAME FILES: the median time of NAME per file, in microseconds.
per_file() {
  c awk -v n="$1" -v r="${result[$1]}" -v f="$2" 'BEGIN {
    split(r, t, " "); printf "  %-44s %8.1f us per file (min %.1f)\n", n, t[2] / f * 1e6, t[1] / f * 1e6 }'
}

# True when the program takes --quiet: it neither refuses it nor still prints
# its progress counter. Until it does, its runs are measured without it.
takes_quiet() {
  set +e
  "$@" --quiet 2>&1 | c grep -a -q $'\rLine '
  local status=("${PIPESTATUS[@]}")
  set -e
  (( status[0] <= 1 && status[1] != 0 ))
}

# ---------------------------------------------------------------- the data

box_lines() {  # awk: prints an area's box for area number $1 named $2
  cat <<'AWK'
function box(n, name,   rule) {
  rule = "\304\304\304\304\304\304\304\304\304\304\304\304\304\304\304\304\304\304"
  printf "\326%s\322%s%s\267\r\n", rule, rule, rule
  printf "\272 Area-Number%4d \272 %-35s\272\r\n", n, name
  printf "\323%s\320%s%s\275\r\n", rule, rule, rule
}
function box_to(file, n, name,   rule) {
  rule = "\304\304\304\304\304\304\304\304\304\304\304\304\304\304\304\304\304\304"
  printf "\326%s\322%s%s\267\r\n", rule, rule, rule > file
  printf "\272 Area-Number%4d \272 %-35s\272\r\n", n, name > file
  printf "\323%s\320%s%s\275\r\n", rule, rule, rule > file
}
AWK
}

# The board's areas, one FILES.RA for every part:
#   1-100 AREAn (foreign, shortlines), 101 BIG (reply), 102 HUGE (bigreply),
#   103 MOVED (bigreply's moves), 104 GIANT (bigarea), 105-144 MANYn (areas),
#   145 ZIPS, 146 ARJS (archives), 147 SOURCE and 148 INTO (moves).
# Each part has a board of its own, its drive C: a directory of $work where
# only its areas' directories are, so that what a program does at its start
# with every area (a directory of 200,000 files is read quickly, but not in
# no time) is not added to another part's runs.
on() {
  cd "$work/$1"
  export TARNEL_DRIVE_C=$work/$1
}
board() {
  mkdir -p "$work/$1"
  on "$1"
  make_areas
}
make_areas() {
  local areas=() a
  for ((a = 1; a <= 100; a++)); do areas+=("C:\\AREA$a"); done
  areas+=('C:\BIG' 'C:\HUGE' 'C:\MOVED' 'C:\GIANT')
  for ((a = 1; a <= 40; a++)); do areas+=("C:\\MANY$a"); done
  areas+=('C:\ZIPS' 'C:\ARJS' 'C:\SOURCE' 'C:\INTO')
  # The netmail in a directory of its own below C:\MAIL, which is thus the
  # journal's, so that the reports in C:\ are not in it; NETMAIL is this
  # script's short way to it.
  mkdir -p MAIL/NETMAIL
  ln -sfn MAIL/NETMAIL NETMAIL
  "$build/make_sysfiles" fdsys FD.SYS 'C:\MAIL\NETMAIL\' 2:2454/100.0 'Bench Sysop'
  "$build/make_sysfiles" filesra FILES.RA "${areas[@]}"
}

# The board's file list: 200 areas, one file in 50 still undescribed.
make_file_list() {
  board list
  c awk -v lines="$list_lines" "$(box_lines)"'
    BEGIN {
      per_area = lines / 200
      for (n = 0; n < lines; ) {
        area = int(n / per_area) + 1
        box(area, "Area " area); n += 3
        printf "\r\n"; n++
        for (k = 4; k < per_area && n < lines; k++) {
          d = n % 50 == 0 ? "No description" : "Release " n " of a useful program for the board"
          printf "F%07d.ZIP %8d 01-02-95 %s\r\n", n, 1000 + n % 90000, d
          n++
        }
      }
    }' > ALLFILES.LST
  cat > TARNEL.CFG <<CFG
XlistFile    C:\\ALLFILES.LST
OutFile      C:\\UNDESC.TXT
AdoptComment No description
CFG
}

# The report of 20,000 undescribed files in 100 areas and the areas' files.bbs.
make_report() {
  local a
  board lists
  for ((a = 1; a <= 100; a++)); do mkdir -p "AREA$a"; done
  c awk "$(box_lines)"'
    BEGIN {
      for (a = 1; a <= 100; a++) {
        printf "\r\n"; box(a, "Area " a); printf "\r\n"
        for (k = 0; k < 200; k++) {
          name = sprintf("R%03d%04d.ZIP", a, k)
          printf "%s %8d 01-02-95 No description\r\n", name, 1000 + k
          printf "%s No description\r\n", name > ("AREA" a "/FILES.BBS")
        }
      }
    }' > REPORT.TXT
  # The areas as made, for every run to start from.
  for ((a = 1; a <= 100; a++)); do cp "AREA$a/FILES.BBS" "AREA$a/FILES.ORG"; done
}

# 1,500,000 lines of 50 bytes, the line break counted; every name is one of
# the report's base names with another extension, and one line in 75 names
# the report's own file.
make_short_list() {
  on lists
  c awk -v lines=1500000 '
    BEGIN {
      split("ARJ LZH RAR ZOO ARC", ext, " ")
      for (n = 0; n < lines; n++) {
        e = n % 20000
        base = sprintf("R%03d%04d", int(e / 200) + 1, e % 200)
        if (n % 75 == 74) printf "%s.ZIP %8d 03-04-95 Described, %06d\r\n", base, 5000 + n % 9000, n % 1000000
        else printf "%s.%s %8d 03-04-95 Other one, %06d\r\n", base, ext[n % 5 + 1], 2000 + n % 7000, n % 1000000
      }
    }' > SHORT.LST
  cat > SHORT.CFG <<CFG
OutFile      C:\\REPORT.TXT
AdoptComment No description
FromList     C:\\SHORT.LST
CFG
}

# A field of a message header: the text and zeros to fill $2 bytes.
field() { printf '%s' "$1"; head -c $(($2 - ${#1})) /dev/zero; }
le16() { printf "\\x$(printf %02x $(($1 & 255)))\\x$(printf %02x $(($1 >> 8)))"; }

# make_reply AREA ANSWERS: a reply to the report, quoted as a message editor
# does: the area's box, then for each line "NAME<tab>ANSWER" of the file
# ANSWERS the quoted file line and the answer under it.
make_reply() {
  field 'Bench Sysop' 36; field Tarnel 36; field BENCH 72; field '01 Jan 95  00:00:00' 20
  le16 0; le16 100; le16 100; le16 0; le16 2454; le16 2454   # times read, nodes, cost, nets
  head -c 8 /dev/zero; le16 0; le16 1; le16 0                # fill, reply to, Private, next reply
  c awk -F '\t' -v area="$1" "$(box_lines)"'
    BEGIN { printf "Hello Tarnel,\r\r"; box(area, "Area " area) }
    { printf " > %-12s     1234 01-02-95 Uploaded without a description\r%s\r", $1, $2 }' "$2" |
    c sed 's/^\([\xd6\xba\xd3]\)/ > \1/' | c tr '\n' '\r' | c sed 's/\r\r/\r/g'
  # The zero byte that ends a stored message's text: without it tarneler
  # takes the fresh copy for a reply the tosser is still writing.
  printf '\0'
}
reply_cfg() {
  cat > REPLY.CFG <<CFG
Password     BENCH
OutFile      C:\\REPORTS\\REPORT.TXT
CFG
}

# What a reply does to an area, done by awk: awk_join ANSWERS FILES_BBS OUT
# joins the answers (a file of "NAME DESCRIPTION" lines, DESCRIPTION "-" for
# a line that goes) to the lines of FILES_BBS, into OUT.
awk_join() {
  metered env LC_ALL=C awk -v out="$3" 'NR == FNR { d[$1] = substr($0, length($1) + 2); next }
       { sub(/\r$/, ""); n = $1 }
       n in d { if (d[n] != "-") printf "%-12s %s\r\n", n, d[n] > out; next }
       { print $0 "\r" > out }' "$1" "$2"
}

# Area 101 with 20,000 files and their files.bbs, and a reply that answers
# 5,000 of them with a new description.
make_reply_board() {
  board reply
  reply_cfg
  mkdir -p BIG
  c awk 'BEGIN { for (n = 1; n <= 20000; n++) printf "B%07d.ZIP Uploaded without a description\r\n", n }' > BIG.BBS
  (cd BIG && seq -f 'B%07g.ZIP' 1 20000 | xargs touch)
  c awk 'BEGIN { for (n = 4; n <= 20000; n += 4) printf "B%07d.ZIP\tThe new description of file %d\n", n, n }' > REPLY.ANS
  make_reply 101 REPLY.ANS > REPLY.MSG
  tr '\t' ' ' < REPLY.ANS > ANSWERS
}
fresh_reply() {
  on reply
  cp BIG.BBS BIG/FILES.BBS
  rm -f NETMAIL/*.MSG
  cp REPLY.MSG NETMAIL/1.MSG
}
job_reply_awk() { on reply; awk_join ANSWERS BIG/FILES.BBS BIG/FILES.NEW; }
job_reply() { on reply; metered "$build/tarneler" REPLY.CFG; }

# Area 102 with 200,000 files and a reply of 1,000 answers: 960 descriptions,
# 20 moves to area 103 and 20 kills.
make_bigreply_board() {
  board bigreply
  reply_cfg
  mkdir -p HUGE MOVED
  c awk 'BEGIN { for (n = 1; n <= 200000; n++) printf "H%07d.ZIP Uploaded without a description\r\n", n }' > HUGE.BBS
  (cd HUGE && seq -f 'H%07g.ZIP' 1 200000 | xargs touch)
  printf 'OLD.ZIP      A file that was there before\r\n' > MOVED.BBS
  c awk 'BEGIN {
    for (k = 0; k < 1000; k++) {
      n = 100 + k * 199
      if (k % 50 == 10) printf "H%07d.ZIP\t$MOVE 103,Moved file %d\n", n, n
      else if (k % 50 == 30) printf "H%07d.ZIP\t$KILL\n", n
      else printf "H%07d.ZIP\tThe new description of file %d\n", n, n
    } }' > BIGREPLY.ANS
  make_reply 102 BIGREPLY.ANS > BIGREPLY.MSG
  c awk -F '\t' '{ print $1, ($2 ~ /^\$/ ? "-" : $2) }' BIGREPLY.ANS > BIGREPLY.JOIN
  c awk -F '\t' '$2 ~ /^\$(MOVE|KILL)/ { print $1 }' BIGREPLY.ANS > BIGREPLY.GONE
}
fresh_bigreply() {
  on bigreply
  cp HUGE.BBS HUGE/FILES.BBS
  cp MOVED.BBS MOVED/FILES.BBS
  (cd MOVED && find . -maxdepth 1 -name 'H*.ZIP' -delete)
  (cd HUGE && xargs touch < ../BIGREPLY.GONE)
  rm -f NETMAIL/*.MSG
  cp BIGREPLY.MSG NETMAIL/1.MSG
}
job_bigreply_awk() {
  on bigreply
  awk_join BIGREPLY.JOIN HUGE/FILES.BBS HUGE/FILES.NEW
  sync HUGE/FILES.NEW
}
job_bigreply() { on bigreply; metered "$build/tarneler" REPLY.CFG; }

# Area 147 with 50,000 files and a reply answering each: 46,500 new
# descriptions and 3,500 moves into area 148, whose files.bbs has 200,000
# lines (the files of those lines are not on the disk).
make_moves_board() {
  board moves
  reply_cfg
  mkdir -p SOURCE INTO
  c awk 'BEGIN { for (n = 1; n <= 50000; n++) printf "S%07d.ZIP Uploaded without a description\r\n", n }' > SOURCE.BBS
  c awk 'BEGIN { for (n = 1; n <= 200000; n++) printf "I%07d.ZIP A file of the area\r\n", n }' > INTO.BBS
  seq -f 'S%07g.ZIP' 1 50000 > ALL.NAMES
  c awk 'BEGIN {
    for (n = 1; n <= 50000; n++)
      if (n % 100 < 7) printf "S%07d.ZIP\t$MOVE 148,Moved file %d\n", n, n
      else printf "S%07d.ZIP\tThe new description of file %d\n", n, n }' > MOVES.ANS
  make_reply 147 MOVES.ANS > MOVES.MSG
  c awk -F '\t' '{ print $1, ($2 ~ /^\$/ ? "-" : $2) }' MOVES.ANS > MOVES.JOIN
  c awk -F '\t' '$2 ~ /^\$MOVE/ { sub(/^\$MOVE 148,/, "", $2); printf "%-12s %s\r\n", $1, $2 }' MOVES.ANS > MOVES.IN
  c awk -F '\t' '$2 ~ /^\$MOVE/ { print $1 }' MOVES.ANS > MOVES.NAMES
  head -n 1 MOVES.ANS > ONE.ANS
  make_reply 147 ONE.ANS > ONE.MSG
}
fresh_moves() {
  on moves
  cp SOURCE.BBS SOURCE/FILES.BBS
  cp INTO.BBS INTO/FILES.BBS
  (cd INTO && find . -maxdepth 1 -name 'S*.ZIP' -delete)
  (cd SOURCE && xargs touch < ../ALL.NAMES)
  rm -f NETMAIL/*.MSG
  cp MOVES.MSG NETMAIL/1.MSG
}
fresh_moves_one() {
  fresh_moves
  rm -f NETMAIL/*.MSG
  cp ONE.MSG NETMAIL/1.MSG
}
# The floor does what the reply does, plainly: both files.bbs rewritten,
# synced and renamed into place, the 3,500 files moved, each directory synced
# once.
job_moves_awk() {
  on moves
  awk_join MOVES.JOIN SOURCE/FILES.BBS SOURCE/FILES.NEW
  cat INTO/FILES.BBS MOVES.IN > INTO/FILES.NEW
  sync SOURCE/FILES.NEW INTO/FILES.NEW
  mv SOURCE/FILES.NEW SOURCE/FILES.BBS
  mv INTO/FILES.NEW INTO/FILES.BBS
  (cd SOURCE && xargs mv -t ../INTO < ../MOVES.NAMES)
  sync SOURCE INTO
}
job_moves() { on moves; metered "$build/tarneler" REPLY.CFG; }
job_moves_one() { on moves; metered "$build/tarneler" REPLY.CFG; }

# Area 104: one files.bbs of 2,000,000 lines of 45 bytes (90 MB), and a reply
# of ten answers; only the answered files are in the directory.
make_bigarea_board() {
  board bigarea
  reply_cfg
  mkdir -p GIANT
  c awk 'BEGIN { for (n = 1; n <= 2000000; n++) printf "G%07d.ZIP Uploaded without a description\r\n", n }' > GIANT.BBS
  c awk 'BEGIN { for (k = 0; k < 10; k++) printf "G%07d.ZIP\tThe new description of file %d\n", 1 + k * 199999, 1 + k * 199999 }' > GIANT.ANS
  (cd GIANT && cut -f1 ../GIANT.ANS | xargs touch)
  make_reply 104 GIANT.ANS > GIANT.MSG
  tr '\t' ' ' < GIANT.ANS > GIANT.JOIN
}
fresh_bigarea() {
  on bigarea
  cp GIANT.BBS GIANT/FILES.BBS
  rm -f NETMAIL/*.MSG
  cp GIANT.MSG NETMAIL/1.MSG
}
job_bigarea_awk() {
  on bigarea
  awk_join GIANT.JOIN GIANT/FILES.BBS GIANT/FILES.NEW
  sync GIANT/FILES.NEW
}
job_bigarea() { on bigarea; metered "$build/tarneler" REPLY.CFG; }

# Areas 105-144: 40 files.bbs of 20,000 lines (1.1 MB each), a report of one
# file in each, and a foreign list that describes each of them.
make_areas_board() {
  local a
  board areas
  for ((a = 1; a <= 40; a++)); do mkdir -p "MANY$a"; done
  c awk "$(box_lines)"'
    BEGIN {
      for (a = 1; a <= 40; a++) {
        for (k = 1; k <= 20000; k++) {  # the reported file: what the report says
          tail = k == 777 ? "" : ", line " k
          printf "M%02d%05d.ZIP Uploaded without a description%s\r\n", a, k, tail > ("MANY" a ".BBS")
        }
        printf "\r\n"; box(104 + a, "Many " a); printf "\r\n"
        printf "M%02d%05d.ZIP %8d 01-02-95 Uploaded without a description\r\n", a, 777, 1000
        printf "M%02d%05d.ZIP %8d 03-04-95 From the other board, area %d\r\n", a, 777, 1000, a > "MANY.LST"
      }
    }' > MANY.TXT
  for ((a = 1; a <= 40; a++)); do
    printf 'M%02d00777.ZIP From the other board, area %d\n' "$a" "$a" > "MANY$a.JOIN"
  done
  cat > MANY.CFG <<CFG
OutFile      C:\\MANY.TXT
AdoptComment Uploaded without a description
FromList     C:\\MANY.LST
CFG
}
fresh_areas() {
  local a
  on areas
  for ((a = 1; a <= 40; a++)); do cp "MANY$a.BBS" "MANY$a/FILES.BBS"; done
}
job_areas_awk() {
  local a
  on areas
  for ((a = 1; a <= 40; a++)); do
    awk_join "MANY$a.JOIN" "MANY$a/FILES.BBS" "MANY$a/FILES.NEW"
    sync "MANY$a/FILES.NEW"
  done
}
job_areas() { on areas; metered "$build/tarneler" -F ${quiet_tarneler} MANY.CFG; }

# Areas 145 and 146: 2,000 ZIPs made by python3's zipfile and 2,000 ARJs,
# each with a FILE_ID.DIZ and a program; reports of the ZIPs, of the ARJs and
# of 1,000 of each. The ARJs are copies of one made by the arj program at its
# default method where it is installed, else of a stored one made here.
make_archives_board() {
  board archives
  mkdir -p ZIPS ARJS
  python3 - <<'PY'
import os, struct, zlib, zipfile
def diz(n):
    return (f"Useful tool {n} for the board\r\n  does one thing well\r\n  shareware, DOS\r\n").encode()
program = bytes((i * 2654435761 >> 13) & 0xFF for i in range(4000))
for n in range(2000):
    with zipfile.ZipFile(f"ZIPS/Z{n:07d}.ZIP", "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("TOOL.EXE", program)
        z.writestr("FILE_ID.DIZ", diz(n))
# A stored ARJ: the main header, one member per file, the end mark.
def header(name, ftype, data=b"", crc=0):
    fixed = struct.pack("<BBBBBBBBIIIIHHH", 30, 11, 1, 0, 0, 0, ftype, 0, 0x2B2D6000, len(data), len(data), crc, 0, 0o644, 0)
    basic = fixed + name.encode() + b"\0" + b"\0"
    return b"\x60\xEA" + struct.pack("<H", len(basic)) + basic + struct.pack("<I", zlib.crc32(basic)) + b"\0\0"
text = diz(0)
arj = header("TOOLS.ARJ", 2) + header("TOOL.EXE", 0, program, zlib.crc32(program)) + program
arj += header("FILE_ID.DIZ", 1, text, zlib.crc32(text)) + text + b"\x60\xEA\0\0"
open("STORED.ARJ", "wb").write(arj)
PY
  local one=STORED.ARJ
  if command -v arj >/dev/null; then
    python3 -c 'import sys; sys.stdout.buffer.write(bytes((i * 2654435761 >> 13) & 0xFF for i in range(4000)))' > TOOL.EXE
    printf 'Useful tool 0 for the board\r\n  does one thing well\r\n  shareware, DOS\r\n' > FILE_ID.DIZ
    arj a PACKED.ARJ TOOL.EXE FILE_ID.DIZ >/dev/null
    one=PACKED.ARJ
  fi
  seq -f 'A%07g.ARJ' 0 1999 | (cd ARJS && while read -r f; do cp "../$one" "$f"; done)
  archive_report() {  # NAME AREA EXT FIRST COUNT: report lines, and files.bbs lines into NAME.BBS
    c awk -v area="$2" -v ext="$3" -v first="$4" -v count="$5" -v bbs="$1.BBS" "$(box_lines)"'
      BEGIN {
        printf "\r\n"; box(area, "Archives " ext); printf "\r\n"
        for (n = first; n < first + count; n++) {
          printf "%s%07d.%s %8d 01-02-95 No description\r\n", substr(ext, 1, 1), n, ext, 5000 + n
          printf "%s%07d.%s No description\r\n", substr(ext, 1, 1), n, ext > bbs
        }
      }'
  }
  archive_report ZIPS 145 ZIP 0 2000 > ZIPS.TXT
  archive_report ARJS 146 ARJ 0 2000 > ARJS.TXT
  { archive_report HALF 145 ZIP 0 1000; archive_report HALF 146 ARJ 0 1000; } > MIXED.TXT
  local set
  for set in ZIPS ARJS MIXED; do
    printf 'OutFile      C:\\%s.TXT\r\nAdoptComment No description\r\n' "$set" > "$set.CFG"
  done
  (cd ZIPS && ls) > ZIPS.NAMES
}
fresh_archives() {
  on archives
  cp ZIPS.BBS ZIPS/FILES.BBS
  cp ARJS.BBS ARJS/FILES.BBS
}
job_zipfile() {
  on archives
  metered env LC_ALL=C python3 -c '
import sys, zipfile
for name in open("ZIPS.NAMES"):
    with zipfile.ZipFile("ZIPS/" + name.strip()) as z:
        for info in z.infolist():
            if info.filename.upper() == "FILE_ID.DIZ":
                z.read(info)
                break'
}
job_zips() { on archives; metered "$build/tarneler" --archives ${quiet_tarneler} ZIPS.CFG; }
job_arjs() { on archives; metered "$build/tarneler" --archives ${quiet_tarneler} ARJS.CFG; }
job_mixed() { on archives; metered "$build/tarneler" --archives ${quiet_tarneler} MIXED.CFG; }

# Area 101 with 1,000 files, one of them in a report; a foreign list whose
# one line of 100 MB describes it; ten sparse lists of 1 GB of zero bytes
# without a line end; a reply whose text is one line of 100 MB, and one
# whose answer to the file is a line of 100 MB of words.
make_longlines_board() {
  board longlines
  reply_cfg
  mkdir -p BIG
  c awk 'BEGIN { for (n = 1; n <= 1000; n++) printf "B%07d.ZIP Uploaded without a description\r\n", n }' > BIG.BBS
  (cd BIG && seq -f 'B%07g.ZIP' 1 1000 | xargs touch)
  c awk "$(box_lines)"'BEGIN { printf "\r\n"; box(101, "Big"); printf "\r\n"
    printf "B0000500.ZIP %8d 01-02-95 Uploaded without a description\r\n", 1000 }' > LONG.TXT
  # (yes ends by SIGPIPE, which must not count as a failed pipeline)
  hundred_mb_of_words() { head -c $((100 << 20)) < <(yes word) | c tr '\n' ' '; }
  { printf 'B0000500.ZIP %8d 03-04-95 ' 1000; hundred_mb_of_words; printf '\r\n'; } > LONGLINE.LST
  local i sparse=()
  for ((i = 0; i < 10; i++)); do
    printf 'X%07d.ZIP %8d 03-04-95 ' "$i" 1000 > "SPARSE$i.LST"  # no reported file: every list is read
    truncate -s 1G "SPARSE$i.LST"
    sparse+=("FromList     C:\\SPARSE$i.LST")
  done
  printf 'OutFile      C:\\LONG.TXT\r\nAdoptComment Uploaded without a description\r\nFromList     C:\\LONGLINE.LST\r\n' > LONGLINE.CFG
  { printf 'OutFile      C:\\LONG.TXT\r\nAdoptComment Uploaded without a description\r\n'
    printf '%s\r\n' "${sparse[@]}"; } > SPARSE.CFG
  printf 'B0000500.ZIP\tA short answer\n' > SHORT.ANS
  make_reply 101 SHORT.ANS > SHORT.MSG
  head -c 190 SHORT.MSG > HEADER
  # One line of 100 MB: the report's lines run together, no line end.
  { cat HEADER; c awk "$(box_lines)"'BEGIN { box(101, "Big") }' | c tr -d '\r\n'
    head -c $((100 << 20)) < <(yes 'B0000500.ZIP     1234 01-02-95 Uploaded without a description $MOVE 3,A tool') |
      c tr '\n' ' '; printf '\0'; } > ONELINE.MSG
  # The file line quoted and an answer of 100 MB under it.
  { c sed 's/A short answer\r.*//' SHORT.MSG; hundred_mb_of_words; printf '\r\0'; } > ANSWER.MSG
}
fresh_longlines() {
  on longlines
  cp BIG.BBS BIG/FILES.BBS
  rm -f NETMAIL/*.MSG
}
job_wc_longline() { on longlines; piped env LC_ALL=C wc -l LONGLINE.LST; }
job_longline() { on longlines; metered "$build/tarneler" -F ${quiet_tarneler} LONGLINE.CFG; }
job_wc_sparse() { on longlines; piped env LC_ALL=C wc -l SPARSE?.LST; }
job_sparse() { on longlines; metered "$build/tarneler" -F ${quiet_tarneler} SPARSE.CFG; }
job_oneline() { on longlines; cp ONELINE.MSG NETMAIL/1.MSG; metered "$build/tarneler" REPLY.CFG; }
job_answer() { on longlines; cp ANSWER.MSG NETMAIL/1.MSG; metered "$build/tarneler" REPLY.CFG; }

# ---------------------------------------------------------------- foreign lists

# The adopt comments of the sweep's boards.
adopt_comments=('No description' 'Description missing' 'Uploaded without a description')

# make_sweep ENTRIES LISTS LINES: a Linux-native board (its areas in Area lines
# of its tarnel.cfg, no FD.SYS, no FILES.RA) of 400 areas, its report of
# ENTRIES undescribed files and LISTS foreign lists of LINES lines together.
# The names come in several shapes and cases (8.3 in upper, lower and mixed
# case; the lists also name long files), the lines are 30 to 4,000 bytes long,
# the adopt comments several, some behind a download counter, the line ends
# CR LF, LF or mixed (by list and by area), and the lists have multi-line
# entries, comments and boxes. Every entry is described once, in list
# number entry % LISTS, which some lists precede with a line that carries an
# adopt comment and so gives nothing; so every list is read to its end.
make_sweep() {
  local entries=$1 lists=$2 lines=$3 dir a
  dir=sweep_${entries}_$lists
  mkdir -p "$work/$dir"
  on "$dir"
  mkdir -p ftn/netmail tarnel
  {
    printf 'Netmail  %s/ftn/netmail\nAddress  2:2454/100\nSysop    Bench Sysop\nOutFile  %s/tarnel/report.txt\n' "$PWD" "$PWD"
    printf 'AdoptComment  %s\n' "${adopt_comments[@]}"
    for ((a = 0; a < lists; a++)); do printf 'FromList  %s/list%d.lst\n' "$PWD" "$a"; done
    for ((a = 1; a <= 400; a++)); do printf 'Area %d  %s/area%d  Area %d\n' "$a" "$PWD" "$a" "$a"; mkdir -p "area$a"; done
  } > tarnel.cfg
  c awk -v entries="$entries" -v lists="$lists" -v lines="$lines" "$(box_lines)$(sweep_names)"'
    function end_of(style, n) { return style == 0 ? "\r\n" : style == 1 ? "\n" : (n % 2 ? "\r\n" : "\n") }
    # A description of about `len` bytes: words, and now and then a counter.
    function words(len, n,   s) {
      s = n % 9 == 0 ? sprintf("[%02d] ", n % 100) : ""
      s = s "Release " n " of a useful program"
      while (length(s) < len) s = s " and its manual"
      return substr(s, 1, len)
    }
    BEGIN {
      split("No description|Description missing|Uploaded without a description", adopt, "|")
      per = entries / 400
      for (e = 0; e < entries; e++) {
        area = int(e / per) + 1
        if (e % per == 0) {
          if (bbs != "") close(bbs)
          bbs = "area" area "/files.bbs"; style = area % 3
          printf "\r\n" > "tarnel/report.txt"; box_to("tarnel/report.txt", area, "Area " area); printf "\r\n" > "tarnel/report.txt"
        }
        name = entry_name(e)
        comment = adopt[e % 3 + 1]
        if (e % 5 == 1) comment = sprintf("[%02d] %s", e % 100, comment)
        printf "%-12s %8d 01-02-95 %s\r\n", name, 1000 + e % 90000, comment > "tarnel/report.txt"
        printf "%-12s %s%s", name, comment, end_of(style, e) > bbs
        # Now and then a described file beside them, and its second line.
        if (e % 4 == 0) printf "%-12s A described file %d%s%31s| and its second line%s", "D" e ".ZIP", e, end_of(style, e), "", end_of(style, e) > bbs
      }
      close(bbs)
      # The lists: each gets its share of lines and of the entries.
      for (k = 0; k < lists; k++) {
        out = "list" k ".lst"; style = (k + 2) % 3
        want = int(lines / lists); mine = int((entries - k + lists - 1) / lists)
        gap = mine > 0 ? int(want / (mine + 1)) : want; if (gap < 2) gap = 2
        e = k
        printf "# Files of board %d%s", k, end_of(style, 0) > out
        box_to(out, k + 1, "Board " k)
        for (n = 1; n < want; n++) {
          if (n % gap == 0 && e < entries) {
            name = entry_name(e)
            # The name as the other board writes it: in another case now and then.
            if (e % 3 == 0) name = tolower(name)
            if (e % 7 == 3) {  # first a line that only has an adopt comment
              printf "%-12s %8d 03-04-95 %s%s", name, 2000, toupper(adopt[e % 3 + 1]), end_of(style, n) > out; n++
            }
            printf "%-12s %8d 03-04-95 %s%s", name, 3000 + e % 9000, words(40 + e % 60 + (e % 50 == 0 ? 3000 : 0), e), end_of(style, n) > out
            printf "%31s| more about it%s", "", end_of(style, n) > out; n++
            e += lists
          } else if (n % 97 == 0) {
            printf "# %d%s", n, end_of(style, n) > out
          } else {
            printf "%-12s %8d 03-04-95 %s%s", other_name(n), 2000 + n % 70000, words(n % 500 == 0 ? 3969 : n % 80, n), end_of(style, n) > out
          }
        }
        close(out)
      }
    }'
  # The areas as made, for every run to start from.
  for ((a = 1; a <= 400; a++)); do cp "area$a/files.bbs" "area$a/files.orig"; done
}
# awk: the names of the sweep's entries and of the other boards' files.
sweep_names() {
  cat <<'AWK'
function entry_name(e,   s) {
  s = e % 4
  if (s == 0) return sprintf("R%07d.ZIP", e)
  if (s == 1) return sprintf("r%07d.arj", e)
  if (s == 2) return sprintf("Rx%06d.Lzh", e)
  return sprintf("R%d.Z", e)
}
function other_name(n,   s) {
  s = n % 5
  if (s == 0) return sprintf("X%07d.ARJ", n)
  if (s == 1) return sprintf("x%07d.zip", n)
  if (s == 2) return sprintf("Another_Board-Tool_%d.tar.gz", n)
  if (s == 3) return sprintf("R%07d.TXT", n)
  return sprintf("Xy%d.Rar", n)
}
AWK
}

# What -F does, done by awk: foreign_join COMMENTS REPORT AREA_DIR_PREFIX BBS_NAME LIST...
# (COMMENTS the adopt comments, parted by '|')
# reads the report's names and areas, takes from the lists each name's first
# real description (the name compared without regard to case; not empty,
# not an adopt comment, its download counter dropped), and writes each area
# that gets one a new files.bbs (FILES.NEW beside it), synced.
foreign_join() {
  local adopt=$1 report=$2 prefix=$3 bbs=$4
  shift 4
  metered env LC_ALL=C awk -v report="$report" -v prefix="$prefix" -v bbs="$bbs" -v adopt="$adopt" '
    BEGIN { n = split(toupper(adopt), comments, "|") }
    function real(d,   i) {
      if (d == "") return 0
      d = toupper(d)
      for (i = 1; i <= n; i++) if (index(d, comments[i]) == 1) return 0
      return 1
    }
    FILENAME == report {
      sub(/\r$/, ""); c = substr($0, 1, 1)
      if (c == "" || c == " " || c == "\326" || c == "\323") next
      if (c == "\272") { area = substr($0, 14) + 0; next }
      key = toupper($1); if (!(key in where)) where[key] = area
      next
    }
    {
      sub(/\r$/, ""); c = substr($0, 1, 1)
      if (c == "" || c == " " || c == "#" || c == "\326" || c == "\272" || c == "\323" || c == "\311" || c == "\310") next
      key = toupper($1)
      if (!(key in where) || key in got) next
      d = substr($0, 32)
      if (d ~ /^\[[^]]?[^]]?[^]]?\]/) sub(/^\[[^]]*\][ \t]*/, "", d)
      if (!real(d)) next
      got[key] = d; touched[where[key]] = 1
    }
    END {
      for (a in touched) {
        in_ = prefix a "/" bbs; out = prefix a "/FILES.NEW"
        while ((getline line < in_) > 0) {
          sub(/\r$/, "", line); split(line, f, /[ \t]/); key = toupper(f[1])
          if (key in got && where[key] == a) printf "%-12s %s\r\n", f[1], got[key] > out
          else printf "%s\r\n", line > out
        }
        close(in_); close(out)
      }
    }' "$report" "$@"
}

# ---------------------------------------------------------------- a Linux-native board

# A Linux-native board (no FD.SYS, no FILES.RA, no list of all files: its
# areas in Area lines) of 400 areas of 50 files each, their files.bbs in the
# sweep's names, adopt comments and line ends: one file in five carries an
# adopt comment, one in ten has no line, the rest are described, some on two
# lines. tarnel -L makes its report from the areas themselves.
make_native_board() {
  local a
  mkdir -p "$work/native"
  on native
  mkdir -p ftn/netmail tarnel
  {
    printf 'Netmail  %s/ftn/netmail\nAddress  2:2454/100\nSysop    Bench Sysop\nOutFile  %s/tarnel/report.txt\n' "$PWD" "$PWD"
    printf 'AdoptComment  %s\n' "${adopt_comments[@]}"
    for ((a = 1; a <= 400; a++)); do printf 'Area %d  %s/area%d  Area %d\n' "$a" "$PWD" "$a" "$a"; mkdir -p "area$a"; done
  } > tarnel.cfg
  c awk "$(sweep_names)"'
    function end_of(style, n) { return style == 0 ? "\r\n" : style == 1 ? "\n" : (n % 2 ? "\r\n" : "\n") }
    BEGIN {
      split("No description|Description missing|Uploaded without a description", adopt, "|")
      for (a = 1; a <= 400; a++) {
        bbs = "area" a "/files.bbs"; style = a % 3
        for (k = 0; k < 50; k++) {
          e = a * 50 + k; name = entry_name(e)
          print "area" a "/" name > "NAMES"
          if (k % 10 == 3) continue
          if (k % 5 == 0) {
            comment = adopt[e % 3 + 1]
            if (e % 3 == 1) comment = sprintf("[%02d] %s", e % 100, comment)
            printf "%-12s %s%s", name, comment, end_of(style, k) > bbs
          } else {
            printf "%-12s A described file %d%s", name, e, end_of(style, k) > bbs
            if (k % 4 == 1) printf "%31s| and its second line%s", "", end_of(style, k) > bbs
          }
        }
        close(bbs)
      }
    }'
  xargs touch < NAMES
}
job_native() { on native; metered "$build/tarnel" -L ${quiet_tarnel} --config="$PWD/tarnel.cfg"; }
# What tarnel -L does there, by find and awk: each area's files with their
# sizes and dates, each files.bbs's names and which carry an adopt comment
# (behind a download counter or not); out go the files without a line or
# with an adopt comment.
job_native_find() {
  on native
  piped env LC_ALL=C sh -c 'find area* -type f -printf "%h\t%f\t%s\t%TD\n" | awk -F "\t" -v adopt="$1" '\''
    BEGIN { n = split(toupper(adopt), comments, "|") }
    toupper($2) == "FILES.BBS" {
      bbs = $1 "/" $2
      while ((getline line < bbs) > 0) {
        sub(/\r$/, "", line); c = substr(line, 1, 1)
        if (c == "" || c == " ") continue
        split(line, w, /[ \t]/); key = $1 SUBSEP toupper(w[1]); has[key] = 1
        d = substr(line, length(w[1]) + 2); sub(/^[ \t]+/, "", d)
        if (d ~ /^\[[^]]?[^]]?[^]]?\]/) sub(/^\[[^]]*\][ \t]*/, "", d)
        d = toupper(d)
        for (i = 1; i <= n; i++) if (index(d, comments[i]) == 1) { undescribed[key] = 1; break }
      }
      close(bbs)
      next
    }
    { key = $1 SUBSEP toupper($2); file[key] = sprintf("%-12s %8d %s", $2, $3, $4); dir[key] = $1 }
    END {
      for (k in file) if (!(k in has) || k in undescribed) printf "%s %s\r\n", dir[k], file[k] > "tarnel/find.txt"
    }'\''' sh "$(IFS='|'; printf '%s' "${adopt_comments[*]}")"
}

# ---------------------------------------------------------------- the runs

echo "Generating the data in $work"
sizes=()
if part list; then make_file_list; sizes+=("file list $(wc -l < ALLFILES.LST) lines"); fi
if part native; then make_native_board; sizes+=("a Linux-native board of $(wc -l < NAMES) files in 400 areas"); fi
if part shortlines; then make_report; fi
# The sizes of -F's sweep: ENTRIES:LISTS:LINES.
sweep=(${SWEEP:-2000:1:1500000 2000:10:1500000 20000:1:1500000 20000:10:1500000 200000:1:2000000 200000:10:2000000})
if part foreign; then
  for size in "${sweep[@]}"; do IFS=: read -r e l n <<< "$size"; make_sweep "$e" "$l" "$n"; done
  sizes+=("-F's boards of 400 areas: reports of $(printf '%s\n' "${sweep[@]}" | cut -d: -f1 | sort -nu | paste -sd/) entries with 1 and 10 lists")
fi
if part shortlines; then make_short_list; sizes+=("short list $(wc -l < SHORT.LST) lines of $(head -1 SHORT.LST | wc -c) bytes"); fi
if part reply; then make_reply_board; sizes+=("reply $(wc -l < ANSWERS) answers to $(wc -l < BIG.BBS) lines"); fi
if part bigreply; then
  make_bigreply_board
  sizes+=("reply $(wc -l < BIGREPLY.ANS) answers to $(wc -l < HUGE.BBS) lines")
fi
if part bigarea; then make_bigarea_board; sizes+=("files.bbs of $(wc -c < GIANT.BBS) bytes"); fi
if part areas; then make_areas_board; sizes+=("40 areas of $(wc -c < MANY1.BBS) bytes"); fi
if part moves; then
  make_moves_board
  sizes+=("reply of $(wc -l < MOVES.ANS) answers, $(grep -c MOVE MOVES.ANS) moves into $(wc -l < INTO.BBS) lines")
fi
if part archives; then
  make_archives_board
  sizes+=("2,000 ZIPs, 2,000 ARJs ($(command -v arj >/dev/null && echo packed by arj || echo stored))")
fi
if part longlines; then
  make_longlines_board
  sizes+=("a list line of $(wc -c < LONGLINE.LST) bytes, ten sparse lists of $(wc -c < SPARSE0.LST) bytes")
fi
(IFS=,; echo "  ${sizes[*]}" | c sed 's/,\([^0-9]\)/, \1/g')

echo
echo "Runs: $runs each, in turns (seconds); the programs in locale ${LC_ALL:-${LC_CTYPE:-${LANG:-POSIX}}}, the yardsticks in C"
quiet_tarnel=--quiet quiet_tarneler=--quiet
if part list && ! (on list && takes_quiet "$build/tarnel" -L TARNEL.CFG); then
  echo "  tarnel does not take --quiet (it refuses or ignores it): tarnel -L --quiet is measured without it"
  quiet_tarnel=
fi
if part foreign && ! (IFS=: read -r e l n <<< "${sweep[0]}"; on "sweep_${e}_$l" && takes_quiet "$build/tarneler" -F --config="$PWD/tarnel.cfg"); then
  echo "  tarneler does not take --quiet (it refuses or ignores it): tarneler -F --quiet is measured without it"
  quiet_tarneler=
fi

job_grep() { on list; piped env LC_ALL=C grep -c -i 'No description' ALLFILES.LST; }
job_list() { on list; metered "$build/tarnel" -L TARNEL.CFG; }
job_list_quiet() { on list; metered "$build/tarnel" -L ${quiet_tarnel} TARNEL.CFG; }
# The sweep board of the current size ($e entries, $l lists): its areas'
# files.bbs as made, no FILES.NEW of an earlier join.
fresh_sweep() {
  local d
  on "sweep_${e}_$l"
  for d in area*; do
    cp "$d/files.orig" "$d/files.bbs"
    rm -f "$d/FILES.NEW"
  done
}
job_sweep_join() {
  on "sweep_${e}_$l"
  foreign_join "$(IFS='|'; printf '%s' "${adopt_comments[*]}")" tarnel/report.txt "$PWD/area" files.bbs list*.lst
  sync area*/FILES.NEW
}
job_sweep() { on "sweep_${e}_$l"; metered "$build/tarneler" -F ${quiet_tarneler} --config="$PWD/tarnel.cfg"; }
fresh_short() {
  local a
  on lists
  for ((a = 1; a <= 100; a++)); do
    cp "AREA$a/FILES.ORG" "AREA$a/FILES.BBS"
    rm -f "AREA$a/FILES.NEW"
  done
}
job_short_join() {
  on lists
  foreign_join 'No description' REPORT.TXT AREA FILES.BBS SHORT.LST
  sync AREA*/FILES.NEW
}
job_short() { on lists; metered "$build/tarneler" -F ${quiet_tarneler} SHORT.CFG; }
# sweep_name ENTRIES LISTS [JOIN]: the names of a size's runs.
sweep_name() {
  local what="tarneler -F --quiet,"
  [[ -n ${3-} ]] && what="awk join, synced,"
  printf '%s %s entries, %s list%s' "$what" "$1" "$2" "$( (( $2 > 1 )) && echo s)"
}

if part list; then
  alternate "grep -c -i ($list_lines lines)" no_setup job_grep \
            "tarnel -L --quiet" no_setup job_list_quiet \
            "tarnel -L" no_setup job_list
fi
if part native; then
  alternate "find + awk (400 areas of 50 files)" no_setup job_native_find \
            "tarnel -L --quiet, Linux-native, 400 areas" no_setup job_native
  # Both name the same files: those with an adopt comment and those without a line.
  on native
  piped "$build/tarnel" -L --config="$PWD/tarnel.cfg"
  by_tarnel=$(c awk '{ c = substr($0, 1, 1) } c != "" && c != "\r" && c != "\326" && c != "\272" && c != "\323"' tarnel/report.txt | wc -l)
  by_find=$(wc -l < tarnel/find.txt)
  (( by_tarnel == 6000 && by_find == 6000 )) || {
    echo "bench/run.sh: tarnel -L reported $by_tarnel files, find + awk $by_find, not 6000" >&2; exit 2; }
fi
if part foreign; then
  for size in "${sweep[@]}"; do
    IFS=: read -r e l n <<< "$size"
    alternate "$(sweep_name "$e" "$l" join)" fresh_sweep job_sweep_join "$(sweep_name "$e" "$l")" fresh_sweep job_sweep
    # Both adopted every entry's one real description.
    fresh_sweep
    piped "$build/tarneler" -F --config="$PWD/tarnel.cfg"
    by_tarneler=$(cat area*/files.bbs | c grep -c ' Release [0-9]' || true)
    fresh_sweep
    job_sweep_join
    by_awk=$(cat area*/FILES.NEW | c grep -c ' Release [0-9]' || true)
    (( by_tarneler == e && by_awk == e )) || {
      echo "bench/run.sh: of $e entries -F adopted $by_tarneler, the awk join $by_awk" >&2; exit 2; }
  done
fi
if part shortlines; then
  alternate "awk join, synced (1,500,000 short lines)" fresh_short job_short_join \
            "tarneler -F --quiet, short lines" fresh_short job_short
  fresh_short
  piped "$build/tarneler" -F SHORT.CFG
  by_tarneler=$(cat AREA*/FILES.BBS | c grep -c ' Described, ' || true)
  fresh_short
  job_short_join
  by_awk=$(cat AREA*/FILES.NEW | c grep -c ' Described, ' || true)
  # (one line in 75 names a reported file: 800 of the report's names)
  (( by_tarneler == 800 && by_awk == 800 )) || {
    echo "bench/run.sh: -F adopted $by_tarneler descriptions, the awk join $by_awk, not 800" >&2; exit 2; }
fi
if part reply; then
  alternate "awk join (5,000 of 20,000 lines)" fresh_reply job_reply_awk \
            "tarneler, reply of 5,000 answers" fresh_reply job_reply
  # The reply was applied: every answered line holds its new description.
  fresh_reply
  piped "$build/tarneler" REPLY.CFG
  applied=$(grep -c 'The new description' BIG/FILES.BBS || true)
  (( applied == 5000 )) || { echo "bench/run.sh: the reply changed $applied lines, not 5000" >&2; exit 2; }
fi
if part bigreply; then
  alternate "awk join, synced (1,000 of 200,000 lines)" fresh_bigreply job_bigreply_awk \
            "tarneler, reply of 1,000 answers to 200,000" fresh_bigreply job_bigreply
  fresh_bigreply
  piped "$build/tarneler" REPLY.CFG
  applied=$(grep -c 'The new description' HUGE/FILES.BBS || true) moved=$(grep -c 'Moved file' MOVED/FILES.BBS || true)
  (( applied == 960 && moved == 20 )) || {
    echo "bench/run.sh: the reply changed $applied lines and moved $moved files, not 960 and 20" >&2; exit 2; }
fi
if part bigarea; then
  alternate "awk join, synced (10 of 2,000,000 lines)" fresh_bigarea job_bigarea_awk \
            "tarneler, 10 answers to 2,000,000 lines" fresh_bigarea job_bigarea
  fresh_bigarea
  piped "$build/tarneler" REPLY.CFG
  applied=$(grep -c 'The new description' GIANT/FILES.BBS || true)
  (( applied == 10 )) || { echo "bench/run.sh: the reply changed $applied lines, not 10" >&2; exit 2; }
fi
if part areas; then
  alternate "awk join, synced (40 areas of 20,000 lines)" fresh_areas job_areas_awk \
            "tarneler -F, 40 areas of 20,000 lines" fresh_areas job_areas
  fresh_areas
  piped "$build/tarneler" -F MANY.CFG
  applied=$(cat MANY*/FILES.BBS | grep -c 'From the other board' || true)
  (( applied == 40 )) || { echo "bench/run.sh: -F adopted $applied descriptions, not 40" >&2; exit 2; }
fi
if part longlines; then
  alternate "wc -l (a list of one 100 MB line)" no_setup job_wc_longline \
            "tarneler -F, a list of one 100 MB line" fresh_longlines job_longline \
            "wc -l (ten sparse 1 GB lists)" no_setup job_wc_sparse \
            "tarneler -F, ten sparse 1 GB lists" fresh_longlines job_sparse \
            "tarneler, a reply of one 100 MB line" fresh_longlines job_oneline \
            "tarneler, a reply with a 100 MB answer" fresh_longlines job_answer
  # The answer went in cut at a word to 4 KB, the list's description likewise.
  fresh_longlines
  cp ANSWER.MSG NETMAIL/1.MSG
  piped "$build/tarneler" REPLY.CFG
  longest=$(c awk '{ if (length($0) > m) m = length($0) } END { print m }' BIG/FILES.BBS)
  (( longest <= 4096 + 14 )) || { echo "bench/run.sh: a line of $longest bytes went into files.bbs" >&2; exit 2; }
  grep -q '^B0000500.ZIP word word' BIG/FILES.BBS || { echo "bench/run.sh: the answer was not applied" >&2; exit 2; }
  fresh_longlines
  piped "$build/tarneler" -F LONGLINE.CFG
  longest=$(c awk '{ if (length($0) > m) m = length($0) } END { print m }' BIG/FILES.BBS)
  (( longest <= 4096 + 14 )) || { echo "bench/run.sh: a line of $longest bytes went into files.bbs" >&2; exit 2; }
fi
if part archives; then
  alternate "python3 zipfile (2,000 ZIPs)" no_setup job_zipfile \
            "tarneler --archives, 2,000 ZIPs" fresh_archives job_zips \
            "tarneler --archives, 2,000 ARJs" fresh_archives job_arjs \
            "tarneler --archives, 1,000 ZIPs and 1,000 ARJs" fresh_archives job_mixed
  fresh_archives
  piped "$build/tarneler" --archives ARJS.CFG
  adopted=$(grep -c 'Useful tool 0 for the board' ARJS/FILES.BBS || true)
  (( adopted == 2000 )) || { echo "bench/run.sh: --archives described $adopted ARJs, not 2000" >&2; exit 2; }
fi
if part moves; then
  alternate "awk rewrite, synced (50,000 and 200,000 lines)" fresh_moves job_moves_awk \
            "tarneler, 50,000 answers, 3,500 moves" fresh_moves job_moves \
            "tarneler, one answer to the same board" fresh_moves_one job_moves_one
  fresh_moves
  fsyncs=unknown
  if command -v strace >/dev/null; then
    on moves
    strace -f -qq -c -o "$work/.strace" -e trace=fsync,fdatasync "$build/tarneler" REPLY.CFG >/dev/null 2>&1 || true
    fsyncs=$(c awk '$NF == "fsync" || $NF == "fdatasync" { n += $4 } END { print n + 0 }' "$work/.strace")
    fresh_moves
  fi
  piped "$build/tarneler" REPLY.CFG
  applied=$(grep -c 'The new description' SOURCE/FILES.BBS || true) moved=$(grep -c 'Moved file' INTO/FILES.BBS || true)
  files=$(find INTO -maxdepth 1 -name 'S*.ZIP' | wc -l)
  (( applied == 46500 && moved == 3500 && files == 3500 )) || {
    echo "bench/run.sh: the reply changed $applied lines and moved $moved lines and $files files, not 46500 and 3500" >&2
    exit 2; }
  echo "  tarneler, 50,000 answers, 3,500 moves: $fsyncs fsyncs"
fi
if part powercut; then
  [[ -x $build/tarnel_tests ]] || { echo "bench/run.sh: $build/tarnel_tests is missing - build the tests" >&2; exit 2; }
  start=${EPOCHREALTIME/[.,]/}
  "$build/tarnel_tests" --gtest_also_run_disabled_tests --gtest_filter='PowerCutWhileFinishing.DISABLED_TheFullSquareOfCuts' \
    >"$work/.square" 2>&1 || { cat "$work/.square" >&2; echo "bench/run.sh: the full square of power cuts failed" >&2; exit 2; }
  end=${EPOCHREALTIME/[.,]/}
  c awk -v t=$((end - start)) 'BEGIN { printf "  the full square of power cuts: passed in %.1f s\n", t / 1e6 }'
fi

echo
echo "Ratios of the medians (of the minima), and the goals"
if part list; then
  ratio "tarnel -L --quiet" "grep -c -i ($list_lines lines)" 1.0
  ratio "tarnel -L" "grep -c -i ($list_lines lines)" 2.5
fi
part native && ratio "tarnel -L --quiet, Linux-native, 400 areas" "find + awk (400 areas of 50 files)"
if part foreign; then
  for size in "${sweep[@]}"; do
    IFS=: read -r e l n <<< "$size"
    ratio "$(sweep_name "$e" "$l")" "$(sweep_name "$e" "$l" join)" 0.5
  done
fi
part shortlines && ratio "tarneler -F --quiet, short lines" "awk join, synced (1,500,000 short lines)" 0.5
part reply && ratio "tarneler, reply of 5,000 answers" "awk join (5,000 of 20,000 lines)"
part bigreply && ratio "tarneler, reply of 1,000 answers to 200,000" "awk join, synced (1,000 of 200,000 lines)" 1.5
if part bigarea; then
  on bigarea
  ratio "tarneler, 10 answers to 2,000,000 lines" "awk join, synced (10 of 2,000,000 lines)" 2
  memory "tarneler, 10 answers to 2,000,000 lines" $(( 3 * $(wc -c < GIANT.BBS) / 1048576 )) "$(wc -c < GIANT.BBS)"
fi
if part areas; then
  on areas
  ratio "tarneler -F, 40 areas of 20,000 lines" "awk join, synced (40 areas of 20,000 lines)"
  memory "tarneler -F, 40 areas of 20,000 lines" 64
  written "tarneler -F, 40 areas of 20,000 lines" "$(cat MANY*.BBS | wc -c)" 1.1
fi
if part moves; then
  ratio "tarneler, 50,000 answers, 3,500 moves" "awk rewrite, synced (50,000 and 200,000 lines)" 2
  c awk -v all="${peak["tarneler, 50,000 answers, 3,500 moves"]-0}" -v one="${peak["tarneler, one answer to the same board"]-0}" 'BEGIN {
    per = (all - one) * 1024 / 49999
    printf "  %-44s %7.0f bytes per answer (peak %.1f MB, one answer %.1f MB)   goal <= 500: %s\n",
      "tarneler, 50,000 answers, 3,500 moves", per, all / 1024, one / 1024, per <= 500 ? "met" : "MISSED" }'
fi
if part longlines; then
  on longlines
  # What the files.bbs held in memory may take comes on top of the 64 MB.
  bbs_mb=$(( ($(wc -c < BIG.BBS) + 1048575) / 1048576 ))
  for name in "tarneler -F, a list of one 100 MB line" "tarneler -F, ten sparse 1 GB lists" \
              "tarneler, a reply of one 100 MB line" "tarneler, a reply with a 100 MB answer"; do
    memory "$name" $(( 64 + bbs_mb ))
  done
  ratio "tarneler -F, a list of one 100 MB line" "wc -l (a list of one 100 MB line)"
  ratio "tarneler -F, ten sparse 1 GB lists" "wc -l (ten sparse 1 GB lists)" 8
fi
if part archives; then
  ratio "tarneler --archives, 2,000 ZIPs" "python3 zipfile (2,000 ZIPs)" 0.5
  ratio "tarneler --archives, 2,000 ARJs" "tarneler --archives, 2,000 ZIPs" 3
  per_file "python3 zipfile (2,000 ZIPs)" 2000
  per_file "tarneler --archives, 2,000 ZIPs" 2000
  per_file "tarneler --archives, 2,000 ARJs" 2000
  per_file "tarneler --archives, 1,000 ZIPs and 1,000 ARJs" 2000
fi
if part manyareas; then
  # Boards whose areas stand side by side in one directory, spelled on disk
  # otherwise than the configuration names them, each area with a files.bbs
  # that lists 19 of 20 files (one in 20 of them still undescribed).
  make_many_areas() {  # set, areas, files, dos (1: FILES.RA and DOS paths)
    mkdir -p "$work/manyareas/$1"
    c python3 - "$work/manyareas/$1" "$2" "$3" "$4" <<'PY'
import os, sys
root, areas, files, dos = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4] == "1"
os.makedirs(os.path.join(root, "OUT"), exist_ok=True)
cfg = ["OutFile " + ("C:\\OUT\\UNDESC.TXT" if dos else root + "/OUT/undesc.txt"), "AdoptComment No description"]
if not dos:
    cfg += ["Netmail " + root + "/netmail", "Address 2:2454/100", "Sysop Bench Sysop"]
    os.makedirs(os.path.join(root, "netmail"), exist_ok=True)
dirs = []
for a in range(1, areas + 1):
    name = "AREA%04d" % a if dos else "Area%04d" % a
    d = os.path.join(root, "files", name)
    os.makedirs(d)
    dirs.append(d)
    if not dos:
        cfg.append("Area %d %s/files/area%04d" % (a, root, a))
with open(os.path.join(root, "areas.txt"), "w") as out:
    for a in range(1, areas + 1):
        out.write("C:\\FILES\\AREA%04d\n" % a)
lines = [[] for _ in dirs]
for f in range(files):
    a = f % areas
    name = "F%07d.ZIP" % f
    on_disk = name.lower() if f % 3 == 0 else name
    os.close(os.open(os.path.join(dirs[a], on_disk), os.O_CREAT | os.O_WRONLY, 0o644))
    if f % 20 == 19:
        continue  # a file without a line
    text = "No description" if f % 20 == 7 else "A described file"
    lines[a].append("%-12s %s\r\n" % (name, text))
for d, l in zip(dirs, lines):
    with open(os.path.join(d, "FILES.BBS" if dos else "files.bbs"), "w", newline="") as out:
        out.write("".join(l))
with open(os.path.join(root, "tarnel.cfg"), "w", newline="") as out:
    out.write("\r\n".join(cfg) + "\r\n")
PY
    if [[ $4 == 1 ]]; then
      local dirs=()
      mapfile -t dirs < "$work/manyareas/$1/areas.txt"
      (cd "$work/manyareas/$1" && "$build/make_sysfiles" filesra FILES.RA "${dirs[@]}")
    fi
  }
  many_sets=(a100:100:100000:0 a2000:2000:100000:0 a5000:5000:100000:0 f50k:5000:50000:0 f200k:5000:200000:0 dos200:200:20000:1)
  echo "  manyareas: generating its ${#many_sets[@]} boards (not timed)"
  for spec in "${many_sets[@]}"; do IFS=: read -r set areas files dos <<< "$spec"; make_many_areas "$set" "$areas" "$files" "$dos"; done

  many_in() {  # the set's directory, its drive C: for the DOS board
    cd "$work/manyareas/$many_set"
    export TARNEL_DRIVE_C=$work/manyareas/$many_set RA='C:\'
  }
  job_many_tarnel() { many_in; metered "$build/tarnel" -L --quiet tarnel.cfg; }
  job_many_find() { many_in; piped c sh -c 'find files | wc -l'; }
  for spec in "${many_sets[@]}"; do
    IFS=: read -r many_set areas files dos <<< "$spec"
    alternate "find | wc -l ($many_set)" no_setup job_many_find "tarnel -L --quiet ($many_set)" no_setup job_many_tarnel
  done
  echo
  printf '  %-8s %6s %8s %16s %16s %8s\n' board areas files "tarnel median" "find|wc median" ratio
  for spec in "${many_sets[@]}"; do
    IFS=: read -r many_set areas files dos <<< "$spec"
    c awk -v s="$many_set" -v a="$areas" -v f="$files" -v t="${result["tarnel -L --quiet ($many_set)"]}" \
      -v y="${result["find | wc -l ($many_set)"]}" 'BEGIN {
      split(t, tt, " "); split(y, ty, " ")
      printf "  %-8s %6d %8d %14.3f s %14.3f s %7.2f x\n", s, a, f, tt[2], ty[2], (ty[2] > 0 ? tt[2] / ty[2] : 0) }'
  done
  ratio "tarnel -L --quiet (a5000)" "find | wc -l (a5000)" 3
  # Linear growth: what one more area (one more file) costs is the same from
  # the small board to the middle one as from the middle one to the large
  # one; a cost that grows with the square would be three times as much.
  slope() {  # name, small board, middle, large, their counts
    c awk -v n="$1" -v a="${result["tarnel -L --quiet ($2)"]}" -v b="${result["tarnel -L --quiet ($3)"]}" \
      -v d="${result["tarnel -L --quiet ($4)"]}" -v na="$5" -v nb="$6" -v nd="$7" 'BEGIN {
      split(a, ta, " "); split(b, tb, " "); split(d, td, " ")
      low = (tb[2] - ta[2]) / (nb - na); high = (td[2] - tb[2]) / (nd - nb)
      r = (low > 0 ? high / low : 0)
      printf "  %-44s %6.2f us then %6.2f us: %5.2f x   goal <= 1.5 x: %s\n", n, low * 1e6, high * 1e6, r,
        (r <= 1.5 ? "met" : "MISSED") }'
  }
  slope "tarnel, each area more (100,000 files)" a100 a2000 a5000 100 2000 5000
  slope "tarnel, each file more (5,000 areas)" f50k a5000 f200k 50000 100000 200000

  # tarneler -F over the Linux-native boards of 100,000 files, each area
  # given one more file without a line (N0001.ZIP, ...) so that the report
  # names every area: its report made by tarnel (not timed), a list that
  # describes every file it names; each run starts from the areas' files.bbs
  # as made.
  many_foreign=(a100:100 a2000:2000 a5000:5000)
  for spec in "${many_foreign[@]}"; do
    IFS=: read -r many_set areas <<< "$spec"
    many_in
    c find files -mindepth 1 -maxdepth 1 -type d | c sed 's|\(.*\)/Area\([0-9]*\)$|\1/Area\2/N\2.ZIP|' | c xargs touch
    piped "$build/tarnel" -L --quiet tarnel.cfg
    c awk '/^[FfN][0-9]+\.(ZIP|zip) / { printf "%-12s %8d 01-01-27 Listed description of %s\r\n", $1, 1, $1 }' \
      OUT/undesc.txt > LIST.TXT
    { cat tarnel.cfg; printf 'FromList %s/LIST.TXT\r\n' "$PWD"; } > foreign.cfg
    c find files -name files.bbs -print0 | c tar -cf bbs.tar --null -T -
  done
  many_foreign_fresh() { many_in; c tar -xf bbs.tar; }
  job_many_foreign() { many_in; metered "$build/tarneler" -F --quiet foreign.cfg; }
  for spec in "${many_foreign[@]}"; do
    IFS=: read -r many_set areas <<< "$spec"
    alternate "find | wc -l ($many_set, beside -F)" no_setup job_many_find \
              "tarneler -F --quiet ($many_set)" many_foreign_fresh job_many_foreign
  done
  echo
  printf '  %-8s %6s %16s %16s %8s\n' board areas "tarneler -F" "find|wc median" ratio
  for spec in "${many_foreign[@]}"; do
    IFS=: read -r many_set areas <<< "$spec"
    c awk -v s="$many_set" -v a="$areas" -v t="${result["tarneler -F --quiet ($many_set)"]}" \
      -v y="${result["find | wc -l ($many_set, beside -F)"]}" 'BEGIN {
      split(t, tt, " "); split(y, ty, " ")
      printf "  %-8s %6d %14.3f s %14.3f s %7.2f x\n", s, a, tt[2], ty[2], (ty[2] > 0 ? tt[2] / ty[2] : 0) }'
  done
  c awk -v a="${result["tarneler -F --quiet (a100)"]}" -v b="${result["tarneler -F --quiet (a2000)"]}" \
    -v d="${result["tarneler -F --quiet (a5000)"]}" 'BEGIN {
    split(a, ta, " "); split(b, tb, " "); split(d, td, " ")
    low = (tb[2] - ta[2]) / 1900; high = (td[2] - tb[2]) / 3000
    r = (low > 0 ? high / low : 0)
    printf "  %-44s %6.2f us then %6.2f us: %5.2f x   goal <= 1.5 x: %s\n", "tarneler -F, each area more", low * 1e6,
      high * 1e6, r, (r <= 1.5 ? "met" : "MISSED") }'
fi
exit 0
