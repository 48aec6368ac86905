#!/bin/sh
# Runs one test program under Wine, and once more only when Wine lost it.
#
#   rerun_if_lost_under_wine.sh LOG EMULATOR-WORD... PROGRAM ARGUMENT...
#
# Under parallel load Wine now and then loses a process before it starts: it ends at once, with a failing
# status and not a byte on standard output or standard error. A GoogleTest program that runs has always
# written something by then (it names each test, flushed, before running it), so a test that fails, even
# one time in many, has output and fails the run; only the lost start is tried again. Each rerun is noted
# in LOG, so that how often Wine loses one stays visible.
log=$1
shift
out=$(mktemp) && err=$(mktemp) || exit 125
trap 'rm -f "$out" "$err"' EXIT
status=0
"$@" >"$out" 2>"$err" || status=$?
if [ "$status" -ne 0 ] && [ ! -s "$out" ] && [ ! -s "$err" ]; then
  note="Wine lost the test program (exit status $status, no output at all); running it once more: $*"
  echo "$note" >&2
  mkdir -p "$(dirname "$log")"
  echo "$(date -u +%FT%TZ) $note" >>"$log"
  status=0
  "$@" >"$out" 2>"$err" || status=$?
fi
cat "$out"
cat "$err" >&2
exit "$status"
