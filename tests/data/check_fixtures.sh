#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# Tests fixture archives with an outside tool: check_fixtures.sh unzip|lha PROGRAM FILE...
# Each must test without an error. A build of unzip without the reduce method
# (Debian's, built COPYRIGHT_CLEAN) skips a reduced member: that skip alone is
# let pass, when every other member tested well.
set -u
kind=$1 program=$2
shift 2
for file; do
  if [ "$kind" = unzip ]; then
    out=$("$program" -t "$file" 2>&1)
  else
    out=$("$program" t "$file" 2>&1)
  fi
  code=$?
  [ $code -eq 0 ] && continue
  if [ "$kind" = unzip ] && [ $code -eq 81 ] && "$program" -v 2>&1 | grep -q COPYRIGHT_CLEAN &&
     ! printf '%s\n' "$out" | grep 'skipping:' | grep -qv "\`reduce' method not supported" &&
     printf '%s\n' "$out" | grep -q '^No errors detected'; then
    echo "$file: reduced member skipped by this unzip, the rest tested"
    continue
  fi
  printf '%s\n%s: exit code %s\n' "$out" "$file" "$code"
  exit 1
done
