#!/bin/sh
# Caches dropped onto zentrel-unpack.exe, for the Windows build under Wine: on a console of its own
# (on_console.sh) and with nothing but the caches' paths as its arguments, the program extracts each cache
# into a new folder beside it, one after the other with a summary each, and holds the window. Dropped
# together, two caches are both extracted; dropped again, a cache goes into NAME (2); a host link where
# NAME would be (which Wine follows without reporting it) is passed over, and what it leads to untouched.
#
#   drop_unpack_under_wine.sh EMULATOR-WORD... -- UNPACK MAKE-SAMPLE-CACHE ON-CONSOLE PARENT-DIR
#
# The files live in a new directory in PARENT-DIR, removed at the end.
set -eu
. "$(dirname "$0")/wine_emulator.sh"
unpack=$1 make_cache=$2 on_console=$3
mkdir -p "$4"
work=$(mktemp -d "$4/drop-unpack.XXXXXX")
trap 'rm -rf "$work"' EXIT

run "$make_cache" "$work/first.zcache" --with-data >/dev/null
cp "$work/first.zcache" "$work/second.zcache"
mkdir "$work/elsewhere"
ln -s "$work/elsewhere" "$work/second"
entries="readme.txt photos/cat.jpg notes.md müsic/東京.ogg"

# drop SCREEN-PATTERN CACHE...: drops the caches and expects the screen to match before the prompt.
drop() {
  pattern=$1
  shift
  caches=""
  for cache in "$@"; do caches="$caches '$work/$cache'"; done
  screen=$(sh "$on_console" key "$emulator '$unpack'$caches")
  printf '%s\n' "$screen"
  case $screen in
    *$pattern*"Press any key to close this window."*) ;;
    *) echo "the drop of $* did not show what it should and hold the window"; exit 1 ;;
  esac
}
holds_the_entries() {
  for entry in $entries; do
    [ -s "$work/$1/$entry" ] || { echo "no $entry in $1"; exit 1; }
  done
}

# The console wraps long lines, so only the start of each summary is looked for.
drop "written: 4 of 4 entries"*"written: 4 of 4 entries" first.zcache second.zcache
holds_the_entries first
holds_the_entries "second (2)"
drop "written: 4 of 4 entries" first.zcache
holds_the_entries "first (2)"
[ -z "$(ls -A "$work/elsewhere")" ] || { echo "the drop wrote through the link"; exit 1; }
[ -L "$work/second" ] || { echo "the link is gone"; exit 1; }
echo "each dropped cache went into a new folder beside it"
