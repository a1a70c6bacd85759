#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# The board's daily run of tarnel and tarneler, for cron. Copy it, set the
# paths below, and call it from the crontab:
#
#   # the report, on the process days that Tarnel.Cfg names (tarnel checks the day)
#   0 6 * * *   /usr/local/bin/tarnel-cron.sh report
#   # the sysop's replies, after the mailer has tossed the mail
#   30 6 * * *  /usr/local/bin/tarnel-cron.sh replies
#   # descriptions from the files' FILE_ID.DIZ, then from the FromList lists
#   0 5 * * 0   /usr/local/bin/tarnel-cron.sh descriptions
#
# Jobs that meet wait for each other up to a minute ("Waiting up to 60 seconds
# for the lock file ..."); one still held then ends the later job with exit
# code 2 and "Another tarneler (tarnel) is working on ... - try later". An
# interrupted run is finished by the next. Try a change of the configuration with "tarneler --dry-run" first.
#
# Cron mails what it prints; --quiet leaves the progress counters out of it.
#
# On a Linux-native system whose configuration names Netmail, Address, Sysop
# and its Area lines (see tarnel.cfg.linux-example) FD, RA and the drive C:
# below are not used; BOARD is then only the directory the programs start in.
set -u

BOARD=${BOARD:-/srv/bbs}                        # the board's drive C:
CONFIG=${CONFIG:-/etc/tarnel/tarnel.cfg}
export TARNEL_DRIVE_C="$BOARD"
# Cron starts without a locale: under UTF-8 the banner's code page 437 frames
# reach the mail as Unicode, not as bytes a mail reader cannot show.
export LANG="${LANG:-C.UTF-8}"
export FD="${FD:-C:\\FD}" RA="${RA:-C:\\RA}"     # where FD.SYS and FILES.RA are

cd "$BOARD" || exit 2
case "${1:-}" in
  report)
    tarnel --quiet --config="$CONFIG"
    rc=$?
    case $rc in
      0) ;;                                       # nothing to report, or not a process day
      1) echo "tarnel: report sent to the sysop" ;;
      *) echo "tarnel failed with exit code $rc" >&2 ;;
    esac
    ;;
  replies)
    tarneler --quiet --config="$CONFIG"
    rc=$?
    [ $rc -eq 0 ] || echo "tarneler failed with exit code $rc" >&2
    ;;
  descriptions)
    # The report of every undescribed file (tarnel -L keeps it), then
    # tarneler reads it: 1 = descriptions written, 0 = none found.
    tarnel --quiet -L --config="$CONFIG"
    rc=$?
    if [ $rc -eq 1 ]; then
      tarneler --quiet --archives -F --config="$CONFIG"
      rc=$?
      case $rc in
        0) ;;
        1) echo "tarneler: descriptions adopted" ;;
        *) echo "tarneler failed with exit code $rc" >&2 ;;
      esac
    elif [ $rc -ne 0 ]; then
      echo "tarnel failed with exit code $rc" >&2
    fi
    ;;
  *)
    echo "usage: tarnel-cron.sh report|replies|descriptions" >&2
    exit 2
    ;;
esac
exit $rc
