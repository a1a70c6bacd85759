#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# Installs what tarneler --archives needs when it is missing: libarchive-dev
# (the build reads archives through it) and arj (the ARJ archives that
# tarneler's own reader does not take, and the tests' ARJs). apt-get is used
# only for a missing package, and only when it can install (as root, or
# through sudo without a password); otherwise this says what to install and
# the build goes on without it.
set -u
need=""
[ -f /usr/include/archive.h ] || need="$need libarchive-dev"
command -v arj >/dev/null 2>&1 || need="$need arj"
[ -z "$need" ] && exit 0
if command -v apt-get >/dev/null 2>&1; then
  if [ "$(id -u)" = 0 ]; then
    as_root=""
  elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
    as_root="sudo -n"
  else
    as_root="none"
  fi
  if [ "$as_root" != none ]; then
    export DEBIAN_FRONTEND=noninteractive
    $as_root apt-get update -y >/dev/null && $as_root apt-get install -y $need >/dev/null && exit 0
  fi
fi
echo "Not installed:$need - tarneler --archives needs them (apt-get install$need)" >&2
exit 0
