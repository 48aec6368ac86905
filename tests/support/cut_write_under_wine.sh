#!/bin/sh
# A disk that fills up in the middle of a save, for the Windows build under Wine: the tool runs with its
# file size limit at ROOM bytes and the signal that would end it ignored, so that its write reaching the
# limit moves what fits and the next one fails, as on a full disk. The limit is the host's, which Wine's
# file calls meet; Windows itself has no such setting. The save goes to a temporary file, so a new output
# is never made and an earlier one keeps every byte.
#
#   cut_write_under_wine.sh EMULATOR-WORD... -- TOOL MAKE-SYNTHETIC-CACHE PARENT-DIR
#
# The files live in a new directory in PARENT-DIR, removed at the end.
#
set -eu
. "$(dirname "$0")/wine_emulator.sh"
tool=$1 make_cache=$2
mkdir -p "$3"
work=$(mktemp -d "$3/cut-write.XXXXXX")
trap 'rm -rf "$work"' EXIT

# The limit must not reach the Wine server, which keeps the prefix's files: it is started first, and
# stays a few seconds after its last program.
eval "$environment wineserver -p5" || true  # already running

run "$make_cache" "$work/cache.zcache" 21000 >/dev/null
run "$tool" "$work/cache.zcache" "$work/whole.hdr" >"$work/whole.out"
printf 'done\r\n' | cmp -s - "$work/whole.out" || { echo "the whole extraction failed"; exit 1; }
size=$(stat -c %s "$work/whole.hdr")
[ "$size" -gt 1048576 ] || { echo "the index of $size bytes does not fill two buffers"; exit 1; }

failures=0
earlier="$work/earlier.txt"
printf 'an earlier output, not an index\n' >"$earlier"
for room in 0 100 512 524288 $((524288 + 1000)) $((size - 1)) "$size"; do
  for over in new earlier; do
    rm -f "$work/cut.hdr"
    [ "$over" = earlier ] && cp "$earlier" "$work/cut.hdr"
    # Through a pipe: the limit would cut a file that took the messages as well.
    limited="prlimit --fsize=$room:$room $emulator"
    { (trap '' XFSZ; eval "exec $limited \"\$tool\" \"\$work/cache.zcache\" \"\$work/cut.hdr\"") &&
        echo 0 >"$work/cut.status" || echo $? >"$work/cut.status"; } | cat >"$work/cut.out"
    status=$(cat "$work/cut.status")
    case="room $room, $over output"
    if [ "$room" -ge "$size" ]; then
      expected='done\r\n' expected_status=0
      cmp -s "$work/whole.hdr" "$work/cut.hdr" || { echo "$case: the index differs"; failures=$((failures + 1)); }
    else
      # The index went to a temporary file, which is removed again: the output is as it was.
      expected='Can not save file\r\ndone\r\n' expected_status=1
      if [ "$over" = earlier ]; then
        cmp -s "$earlier" "$work/cut.hdr" || { echo "$case: the earlier output changed"; failures=$((failures + 1)); }
      elif [ -e "$work/cut.hdr" ]; then
        echo "$case: a new output was left"; failures=$((failures + 1))
      fi
    fi
    left=$(find "$work" -name '.cut.hdr.*' | wc -l)
    [ "$left" -eq 0 ] || { echo "$case: $left temporary files left"; failures=$((failures + 1)); }
    printf "$expected" | cmp -s - "$work/cut.out" ||
      { echo "$case: printed $(od -c "$work/cut.out")"; failures=$((failures + 1)); }
    [ "$status" = "$expected_status" ] || { echo "$case: exit status $status"; failures=$((failures + 1)); }
  done
done
[ "$failures" -eq 0 ] && echo "every cut save failed as it should"
