#!/bin/sh
# The board's daily run of tarnel and tarneler, for cron. Copy it, set the
# paths below, and call it from the crontab:
#
#   # the report, on the process days that Tarnel.Cfg names (tarnel checks the day)
#   0 6 * * *   /usr/local/bin/tarnel-cron.sh report
#   # the sysop's replies, after the mailer has tossed the mail
#   30 6 * * *  /usr/local/bin/tarnel-cron.sh replies
#
# Cron mails what it prints; --quiet leaves the progress counters out of it.
set -u

BOARD=${BOARD:-/srv/bbs}                        # the board's drive C:
CONFIG=${CONFIG:-/etc/tarnel/tarnel.cfg}
export TARNEL_DRIVE_C="$BOARD"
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
  *)
    echo "usage: tarnel-cron.sh report|replies" >&2
    exit 2
    ;;
esac
exit $rc
