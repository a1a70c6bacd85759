#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Answers tarnel's report as the sysop's message editor would: finds the
# newest report message in the netmail directory, quotes its area boxes and
# the file lines named in the answers file, writes each answer under its file
# line and stores the reply as the next message, addressed to Tarnel with the
# password as its subject.
#
#   write_reply.sh [--crlf] [--initials] NETMAIL_DIR PASSWORD [ANSWERS_FILE]
#
# ANSWERS_FILE (default: answers.txt beside this script) holds one line per
# file: its name (in double quotes when it holds a blank), blanks, and the answer line (a description, "$MOVE n,text"
# or "$KILL"). Files it does not name are left out of the reply. Lines end with
# a bare CR as FTS-0001 stores them, or with CR LF under --crlf, and the text
# ends with a zero byte, as FTS-0001 ends it. Quoted lines
# begin with " > ", or under --initials with " T> ", the initials of the
# quoted writer Tarnel, as most FidoNet editors quote. Prints the path of the
# reply.
set -euo pipefail
export LC_ALL=C

usage() {
  echo "usage: write_reply.sh [--crlf] [--initials] NETMAIL_DIR PASSWORD [ANSWERS_FILE]" >&2
  exit 2
}
eol=$'\r' quote=' > '
while [[ ${1-} == --* ]]; do
  case $1 in
    --crlf) eol=$'\r\n' ;;
    --initials) quote=' T> ' ;;
    *) usage ;;
  esac
  shift
done
(( $# >= 2 )) || usage
netmail=$1
password=$2
answers=${3:-$(dirname "$0")/answers.txt}

# A zero-terminated text in a header field of $2 bytes.
field() {
  local text=${1:0:$(($2 - 1))}
  printf '%s' "$text"
  head -c $(($2 - ${#text})) /dev/zero
}
# The zero-terminated text at offset $2 of file $1 (fields are at most 72 bytes).
text_at() { dd if="$1" bs=1 skip="$2" count=72 status=none | tr '\0' '\n' | sed -n 1p; }

report= highest=0
for msg in "$netmail"/*.[Mm][Ss][Gg]; do
  [[ -f $msg ]] || continue
  number=$(basename "$msg"); number=${number%.*}
  [[ $number =~ ^[0-9]+$ ]] || continue
  number=$((10#$number))
  (( number > highest )) && highest=$number
  if [[ $(text_at "$msg" 0) == Tarnel && $(text_at "$msg" 36) != [Tt][Aa][Rr][Nn][Ee][Ll] ]]; then
    [[ -z $report || $number -gt ${report_number:-0} ]] && { report=$msg; report_number=$number; }
  fi
done
if [[ -z $report ]]; then
  echo "write_reply.sh: no report message of tarnel in $netmail" >&2
  exit 1
fi

# The name a line begins with: its first word, or a name in double quotes
# (an inner quote doubled), as files.bbs and the report write a name with a blank.
name_of() {
  if [[ $1 =~ ^(\"([^\"]|\"\")*\") ]]; then
    printf '%s' "${BASH_REMATCH[1]}"
  else
    printf '%s' "${1%%[[:space:]]*}"
  fi
}

declare -A answer=()
while IFS= read -r line || [[ -n $line ]]; do
  line=${line%$'\r'}
  [[ $line =~ ^[[:space:]]*(#|$) ]] && continue
  name=$(name_of "$line")
  text=${line#"$name"}
  text=${text#"${text%%[![:space:]]*}"}
  answer[${name^^}]=$text
done <"$answers"

# Named in the case of the report's name: Linux tossers see only *.msg.
reply="$netmail/$((highest + 1)).${report##*.}"
sysop=$(text_at "$report" 36)
{
  field "$sysop" 36
  field Tarnel 36
  field "$password" 72
  # Date, nodes, nets and the rest as the report has them: the reply goes
  # from the own node to the own node, Private and not yet received.
  dd if="$report" bs=1 skip=144 count=46 status=none

  # The point a reply is for stands among the first lines, before the text,
  # and so does the character set the editor keeps for the answer.
  tail -c +191 "$report" | tr -d '\r' | sed -n $'/^\x01TOPT /p;/^\x01CHRS: /p' | while IFS= read -r line; do
    printf '%s%s' "$line" "$eol"
  done
  printf 'Hello Tarnel,%s%s' "$eol" "$eol"
  # The box in code page 437, or in UTF-8 from a board in that set.
  box=$'\xba' top=$'\xd6' bottom=$'\xd3' box8=$'\xe2\x95\x91' top8=$'\xe2\x95\x93' bottom8=$'\xe2\x95\x99'
  tail -c +191 "$report" | tr -d '\r' | while IFS= read -r line || [[ -n $line ]]; do
    case $line in
      $'\x01'*) ;;
      "") printf '%s' "$eol" ;;
      "$top"* | "$box"* | "$bottom"* | "$top8"* | "$box8"* | "$bottom8"*) printf '%s%s%s' "$quote" "$line" "$eol" ;;
      *)
        name=$(name_of "$line")
        if [[ -v answer[${name^^}] ]]; then
          printf '%s%s%s%s%s' "$quote" "$line" "$eol" "${answer[${name^^}]}" "$eol"
        fi ;;
    esac
  done
  # The zero byte that ends the text: without it tarneler takes a fresh
  # message for one still being written.
  printf '\0'
} >"$reply.tmp"
mv "$reply.tmp" "$reply"
echo "$reply"
