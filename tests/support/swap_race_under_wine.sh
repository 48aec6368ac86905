#!/bin/sh
# A folder inside DIR swapped for a link while zentrel-unpack.exe writes into it, for the Windows build
# under Wine: once the first files of a/ are there, the host renames a/ away and puts a symbolic link to a
# folder outside DIR in its place, which Wine would follow (the host's programs respect no share mode, so
# the handle that zentrel-unpack holds on a/ does not keep it in place). Every later file is created
# relative to the handle of the folder that was checked, so the extraction goes on in that folder under its
# new name, and nothing reaches the folder outside.
#
#   swap_race_under_wine.sh EMULATOR-WORD... -- UNPACK MAKE-SAMPLE-CACHE PARENT-DIR
#
# The files live in a new directory in PARENT-DIR, removed at the end.
set -eu
. "$(dirname "$0")/wine_emulator.sh"
unpack=$1 make_cache=$2
mkdir -p "$3"
work=$(mktemp -d "$3/swap-race.XXXXXX")
swapper=
trap 'if [ -n "$swapper" ]; then kill "$swapper" 2>/dev/null || true; fi; rm -rf "$work"' EXIT
entries=4000

run "$make_cache" "$work/cache.zcache" --one-folder $entries >/dev/null
mkdir -p "$work/out" "$work/elsewhere"
(
  until [ -e "$work/out/a/20" ] || [ -e "$work/ended" ]; do sleep 0.01; done
  [ -e "$work/ended" ] && exit 0
  mv "$work/out/a" "$work/out/a.moved"
  ln -s "$work/elsewhere" "$work/out/a"
  ls "$work/out/a.moved" | wc -l >"$work/files-at-the-swap"
) &
swapper=$!
status=0
run "$unpack" -d "$work/out" "$work/cache.zcache" >"$work/report" 2>"$work/errors" || status=$?
: >"$work/ended"
wait "$swapper" || true
swapper=

failures=0
fail() {
  echo "$1"
  failures=$((failures + 1))
}
at_swap=$(cat "$work/files-at-the-swap" 2>/dev/null || echo none)
case $at_swap in
  none) fail "the folder was never swapped" ;;
  *) [ "$at_swap" -lt $entries ] || fail "the folder was swapped only after the run had written it whole" ;;
esac
outside=$(ls -A "$work/elsewhere")
[ -z "$outside" ] || fail "$(echo "$outside" | wc -l) files landed outside DIR"
[ -L "$work/out/a" ] || fail "the link that took the folder's place is gone"
moved=$(ls "$work/out/a.moved" 2>/dev/null | wc -l)
[ "$moved" -eq $entries ] || fail "the folder that was checked holds $moved files, not $entries"
[ "$status" -eq 0 ] || fail "exit status $status: $(head -c 500 "$work/errors")"
grep -q "^written: $entries of $entries entries" "$work/report" || fail "report: $(cat "$work/report")"
if [ "$failures" -eq 0 ]; then
  echo "swapped with $at_swap of $entries files written: nothing landed outside DIR"
fi
[ "$failures" -eq 0 ]
