#!/bin/sh
# Links inside the output folder that the system does not report as links, for the Windows build under
# Wine: the host's symbolic links, made from the Unix side, which Wine follows without showing a reparse
# point (a file system driver, a network share or a sync client can do the same on Windows). A folder link
# and a file link point out of DIR; zentrel-unpack.exe, with and without -o, must change nothing outside.
#
#   links_under_wine.sh EMULATOR-WORD... -- UNPACK MAKE-SAMPLE-CACHE PARENT-DIR
#
# The files live in a new directory in PARENT-DIR, removed at the end.
set -eu
. "$(dirname "$0")/wine_emulator.sh"
unpack=$1 make_cache=$2
mkdir -p "$3"
work=$(mktemp -d "$3/links.XXXXXX")
trap 'rm -rf "$work"' EXIT

run "$make_cache" "$work/cache.zcache" --with-data >/dev/null
mkdir -p "$work/out" "$work/elsewhere"
printf keep >"$work/elsewhere/target"
ln -s "$work/elsewhere" "$work/out/photos"                   # the entry photos/cat.jpg goes through it
ln -s "$work/elsewhere/target" "$work/out/readme.txt"        # the entry readme.txt meets it
ln -s "$work/elsewhere/dangling" "$work/out/notes.md"        # the entry notes.md meets it
before=$(cd "$work" && ls -lR elsewhere && cat elsewhere/target)

failures=0
for option in "" -o; do
  status=0
  run "$unpack" $option -d "$work/out" "$work/cache.zcache" >"$work/report" 2>"$work/errors" || status=$?
  after=$(cd "$work" && ls -lR elsewhere && cat elsewhere/target)
  if [ "$after" != "$before" ]; then
    echo "with '$option' the folder outside changed:"; echo "$after"; failures=$((failures + 1))
  fi
  for link in photos readme.txt notes.md; do
    [ -L "$work/out/$link" ] || { echo "with '$option' the link $link is gone"; failures=$((failures + 1)); }
  done
  [ "$status" -eq 1 ] || { echo "with '$option' exit status $status"; failures=$((failures + 1)); }
  grep -q 'entry 1 "photos/cat.jpg": failed: a folder on its path is a symbolic link' "$work/errors" ||
    { echo "with '$option' no refusal of the folder link:"; cat "$work/errors"; failures=$((failures + 1)); }
  # The one entry that no link stands in the way of is written.
  [ -s "$work/out/müsic/東京.ogg" ] || { echo "with '$option' the other entry is missing"; failures=$((failures + 1)); }
done
grep -q 'entry 0 "readme.txt": failed: a file of that name leads elsewhere' "$work/errors" ||
  { echo "-o did not refuse the file link:"; cat "$work/errors"; failures=$((failures + 1)); }
[ "$failures" -eq 0 ] && echo "nothing outside the folder changed"
