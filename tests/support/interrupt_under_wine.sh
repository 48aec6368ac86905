#!/bin/sh
# Ctrl-C pressed on zentrel-hdr.exe while it writes its index, and on zentrel-unpack.exe while it writes an
# entry, for the Windows build under Wine: each removes the file it had not finished (the index's temporary
# file, the entry's file), and an earlier output keeps every byte. The event goes through the console, so
# every run is on a terminal of its own (on_console.sh); console-interrupt.exe sends it once the program is
# in the middle of that file, every write of which the host's preloaded library makes take a tenth of a
# second (support/pause_at_write_preload.cc: Wine's writes go through it).
# (Wine's own handler ends a program on Ctrl-C with exit code 0, where Windows gives 0xC000013A.)
#
#   interrupt_under_wine.sh EMULATOR-WORD... -- TOOL UNPACK CONSOLE-INTERRUPT MAKE-SYNTHETIC-CACHE ON-CONSOLE
#                           PAUSE-PRELOAD-SOURCE PARENT-DIR
#
# The files live in a new directory in PARENT-DIR, removed at the end.
set -eu
. "$(dirname "$0")/wine_emulator.sh"
tool=$1 unpack=$2 interrupt=$3 make_cache=$4 on_console=$5 preload_source=$6
mkdir -p "$7"
work=$(mktemp -d "$7/interrupt.XXXXXX")
trap 'rm -rf "$work"' EXIT
# The library is the host's, as Wine is: built here with the host's compiler.
preload="$work/pause-at-write.so"
${CXX:-c++} -shared -fPIC -O1 -I"$(dirname "$0")/../.." -o "$preload" "$preload_source" -ldl
windows() { printf 'Z:%s' "$1" | tr / '\\'; }

# An index of some 20 MB and an entry of 30 MB: at a tenth of a second a write, each run takes seconds.
run "$make_cache" "$work/index.zcache" 120000 >/dev/null
run "$make_cache" "$work/data.zcache" 1 --entry-data 30000000 >/dev/null
printf 'an earlier output\n' >"$work/earlier"
cp "$work/earlier" "$work/out.hdr"
mkdir "$work/out"

# interrupted WHAT HELD-IN AT-WRITE FOLDER PATTERN PROGRAM ARGUMENT...: the program held at that write,
# on a console of its own, until Ctrl-C comes.
failures=0
interrupted() {
  what=$1 held_in=$2 at=$3 folder=$4 pattern=$5
  shift 5
  rm -f "$work/held"
  words=""
  for word in "$@"; do words="$words '$word'"; done
  hold="env LD_PRELOAD='$preload' ZENTREL_PAUSE_WRITES_TO='$held_in' ZENTREL_PAUSE_AT_WRITE=$at ZENTREL_PAUSE_SLOWLY=100 ZENTREL_PAUSE_MARKER='$work/held'"
  status=0
  sh "$on_console" none "$hold $emulator '$interrupt' '$(windows "$work/held")' '$(windows "$folder")' '$pattern'$words" \
    >"$work/screen" || status=$?
  cat "$work/screen"
  [ "$status" -eq 0 ] || { echo "$what: the interruption left what it was writing (status $status)"; failures=$((failures + 1)); }
}

interrupted zentrel-hdr .out.hdr. 2 "$work" '.out.hdr.*.tmp' "$tool" "$work/index.zcache" "$work/out.hdr"
cmp -s "$work/earlier" "$work/out.hdr" || { echo "zentrel-hdr: the earlier output changed"; failures=$((failures + 1)); }
interrupted zentrel-unpack "$work/out/" 1 "$work/out" '**' "$unpack" -q -d "$work/out" "$work/data.zcache"
[ "$failures" -eq 0 ] && echo "every interrupted run left nothing unfinished"
