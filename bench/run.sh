#!/usr/bin/env bash
# Measures the programs on generated boards, each beside a plain tool doing a
# like job over the same data in the same run, and prints the ratios:
#
#   tarnel -L and tarnel -L --quiet, 1,000,000 list lines   beside  grep -c -i
#   tarneler -F --quiet, 20,000 entries, 1,500,000 lines    beside  wc -l
#   tarneler, a reply of 5,000 answers, 20,000-line area    beside  awk doing the same join
#
#   bench/run.sh BUILD_DIR [RUNS [PARTS]]
#
# BUILD_DIR is a Release build; RUNS defaults to 5; PARTS, a comma-separated
# choice of "list", "foreign" and "reply", defaults to all three. With
# KEEP_BENCH_DATA set the generated board stays, for a profiler.
#
# Every run's console output goes to a pipe, as in a cron job. The programs run
# in the caller's locale (under a UTF-8 one they translate their code page 437
# console text); the yardsticks in the C locale, which is how code page 437
# text is read byte by byte (under UTF-8, grep -i is several times slower on
# it and would flatter the programs). The data lives in a temporary directory
# that is removed at the end.
set -euo pipefail
# The data is made byte by byte, whatever the locale.
c() { LC_ALL=C "$@"; }

if (( $# < 1 )); then
  echo "usage: bench/run.sh BUILD_DIR [RUNS [list,foreign,reply]]" >&2
  exit 2
fi
build=$(cd "$1" && pwd)
runs=${2:-5}
parts=,${3:-list,foreign,reply},
chosen=${3-}
for part in ${chosen//,/ }; do
  [[ $part == @(list|foreign|reply) ]] || { echo "bench/run.sh: unknown part '$part'" >&2; exit 2; }
done
part() { [[ $parts == *",$1,"* ]]; }
for tool in tarnel tarneler make_sysfiles; do
  [[ -x $build/$tool ]] || { echo "bench/run.sh: $build/$tool is missing - build first" >&2; exit 2; }
done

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

# measure NAME SETUP COMMAND...: times COMMAND $runs times, SETUP (untimed) before
# each; leaves "min median" in seconds in result[NAME].
declare -A result=()
measure() {
  local name=$1 setup=$2 i start end
  shift 2
  local times=()
  for ((i = 0; i < runs; i++)); do
    $setup
    start=${EPOCHREALTIME/[.,]/}  # microseconds, whatever the locale's decimal point
    piped "$@"
    end=${EPOCHREALTIME/[.,]/}
    times+=($((end - start)))
  done
  result[$name]=$(printf '%s\n' "${times[@]}" | c sort -n |
    c awk '{ t[NR] = $1 / 1e6 } END { m = NR % 2 ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2; printf "%.4f %.4f", t[1], m }')
  c awk -v n="$name" -v r="${result[$name]}" 'BEGIN { split(r, t, " "); printf "  %-44s min %8.3f s   median %8.3f s\n", n, t[1], t[2] }'
}
no_setup() { :; }

# ratio NAME YARDSTICK [GOAL]: the ratio of the medians (and of the minima, which
# a busy machine disturbs less), and whether the medians meet the goal.
ratio() {
  c awk -v a="${result[$1]}" -v b="${result[$2]}" -v g="${3-}" -v n="$1" -v y="$2" 'BEGIN {
    split(a, ta, " "); split(b, tb, " ")
    r = tb[2] > 0 ? ta[2] / tb[2] : 0; rmin = tb[1] > 0 ? ta[1] / tb[1] : 0
    v = g == "" ? "" : (r <= g ? sprintf("  goal <= %s: met", g) : sprintf("  goal <= %s: MISSED", g))
    printf "  %-34s %6.2f x (min %5.2f x) %s%s\n", n, r, rmin, y, v }'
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
AWK
}

# The board's file list: 200 areas, one file in 50 still undescribed.
make_file_list() {
  c awk -v lines=1000000 "$(box_lines)"'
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

# The report of 20,000 undescribed files in 100 areas, the areas' files.bbs,
# and a foreign list of 1,500,000 lines of which one in 75 describes one of them.
make_foreign_board() {
  local areas=()
  for ((a = 1; a <= 100; a++)); do areas+=("C:\\AREA$a"); mkdir -p "AREA$a"; done
  areas+=('C:\BIG')
  mkdir -p BIG NETMAIL
  "$build/make_sysfiles" fdsys FD.SYS 'C:\NETMAIL\' 2:2454/100.0 'Bench Sysop'
  "$build/make_sysfiles" filesra FILES.RA "${areas[@]}"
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
  c awk -v lines=1500000 '
    BEGIN {
      for (n = 0; n < lines; n++) {
        if (n % 75 == 74 && e < 20000) {
          printf "R%03d%04d.ZIP %8d 03-04-95 Described elsewhere, number %d\r\n", int(e / 200) + 1, e % 200, 5000 + e, e
          e++
        } else {
          printf "X%07d.ARJ %8d 03-04-95 A file of another board, line %d\r\n", n, 2000 + n % 70000, n
        }
      }
    }' > FOREIGN.LST
  cat > FOREIGN.CFG <<CFG
OutFile      C:\\REPORT.TXT
AdoptComment No description
FromList     C:\\FOREIGN.LST
CFG
}

# A field of a message header: the text and zeros to fill $2 bytes.
field() { printf '%s' "$1"; head -c $(($2 - ${#1})) /dev/zero; }
le16() { printf "\\x$(printf %02x $(($1 & 255)))\\x$(printf %02x $(($1 >> 8)))"; }

# Area 101 with 20,000 files and their files.bbs, and a reply that answers
# 5,000 of them with a new description, quoted as a message editor does.
make_reply_board() {
  c awk 'BEGIN { for (n = 1; n <= 20000; n++) printf "B%07d.ZIP Uploaded without a description\r\n", n }' > BIG.BBS
  (cd BIG && seq -f 'B%07g.ZIP' 1 20000 | xargs touch)
  {
    field 'Bench Sysop' 36; field Tarnel 36; field BENCH 72; field '01 Jan 95  00:00:00' 20
    le16 0; le16 100; le16 100; le16 0; le16 2454; le16 2454   # times read, nodes, cost, nets
    head -c 8 /dev/zero; le16 0; le16 1; le16 0                # fill, reply to, Private, next reply
    c awk "$(box_lines)"'
      BEGIN {
        printf "Hello Tarnel,\r\r"
        box(101, "Big area")
        for (n = 4; n <= 20000; n += 4)
          printf " > B%07d.ZIP     1234 01-02-95 Uploaded without a description\rThe new description of file %d\r", n, n
      }' | c sed 's/^\([\xd6\xba\xd3]\)/ > \1/' | c tr '\n' '\r' | c sed 's/\r\r/\r/g'
    # The zero byte that ends a stored message's text: without it tarneler
    # takes the fresh copy for a reply the tosser is still writing.
    printf '\0'
  } > REPLY.MSG
  cat > REPLY.CFG <<CFG
Password     BENCH
OutFile      C:\\REPORT.TXT
CFG
  c awk 'BEGIN { for (n = 4; n <= 20000; n += 4) printf "B%07d.ZIP The new description of file %d\n", n, n }' > ANSWERS
}
fresh_reply() {
  cp BIG.BBS BIG/FILES.BBS
  cp REPLY.MSG NETMAIL/1.MSG
}
# What the reply does to the area, done by awk: the answers joined to the lines.
awk_join() {
  c awk 'NR == FNR { d[$1] = substr($0, length($1) + 2); next }
       { sub(/\r$/, ""); n = $1 } n in d { printf "%-12s %s\r\n", n, d[n]; next } { print $0 "\r" }' \
    ANSWERS BIG/FILES.BBS > BIG/FILES.NEW
}

echo "Generating the data in $work"
sizes=()
if part list; then make_file_list; sizes+=("file list $(wc -l < ALLFILES.LST) lines"); fi
if part foreign || part reply; then make_foreign_board; fi
if part foreign; then
  sizes+=("foreign list $(wc -l < FOREIGN.LST) lines" "report $(grep -c '\.ZIP' REPORT.TXT) entries")
fi
if part reply; then make_reply_board; sizes+=("reply $(grep -c 'ZIP' ANSWERS) answers to $(wc -l < BIG.BBS) lines"); fi
(IFS=,; echo "  ${sizes[*]}" | c sed 's/,/, /g')

echo
echo "Runs: $runs each (seconds); the programs in locale ${LC_ALL:-${LC_CTYPE:-${LANG:-POSIX}}}, the yardsticks in C"
quiet_tarnel=--quiet quiet_tarneler=--quiet
if part list && ! takes_quiet "$build/tarnel" -L TARNEL.CFG; then
  echo "  tarnel does not take --quiet (it refuses or ignores it): tarnel -L --quiet is measured without it"
  quiet_tarnel=
fi
if part foreign && ! takes_quiet "$build/tarneler" -F FOREIGN.CFG; then
  echo "  tarneler does not take --quiet (it refuses or ignores it): tarneler -F --quiet is measured without it"
  quiet_tarneler=
fi

if part list; then
  measure "grep -c -i (1,000,000 lines)" no_setup c grep -c -i 'No description' ALLFILES.LST
  measure "tarnel -L" no_setup "$build/tarnel" -L TARNEL.CFG
  measure "tarnel -L --quiet" no_setup "$build/tarnel" -L ${quiet_tarnel} TARNEL.CFG
fi
if part foreign; then
  measure "wc -l (1,500,000 lines)" no_setup c wc -l FOREIGN.LST
  measure "tarneler -F --quiet" no_setup "$build/tarneler" -F ${quiet_tarneler} FOREIGN.CFG
fi
if part reply; then
  measure "awk join (5,000 of 20,000 lines)" fresh_reply awk_join
  measure "tarneler, reply of 5,000 answers" fresh_reply "$build/tarneler" REPLY.CFG
  # The reply was applied: every answered line holds its new description.
  fresh_reply
  piped "$build/tarneler" REPLY.CFG
  applied=$(grep -c 'The new description' BIG/FILES.BBS || true)
  (( applied == 5000 )) || { echo "bench/run.sh: the reply changed $applied lines, not 5000" >&2; exit 2; }
fi

echo
echo "Ratios of the medians (of the minima)"
if part list; then
  ratio "tarnel -L --quiet" "grep -c -i (1,000,000 lines)" 1.5
  ratio "tarnel -L" "grep -c -i (1,000,000 lines)" 2.5
fi
part foreign && ratio "tarneler -F --quiet" "wc -l (1,500,000 lines)" 8
part reply && ratio "tarneler, reply of 5,000 answers" "awk join (5,000 of 20,000 lines)"
exit 0
