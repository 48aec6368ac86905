#!/bin/sh
# Links inside the output folder that the system does not report as links, for the Windows build under
# Wine: the host's symbolic links, made from the Unix side, which Wine follows without showing a reparse
# point on the handle (a file system driver, a network share or a sync client can do the same on Windows).
# A folder link, a file link and a dangling link point out of DIR; zentrel-unpack.exe, with and without -o,
# must change nothing outside, and write the one entry that no link stands in the way of.
#
# Twice: in the tests' prefix, whose drive Z: reaches the whole host, so that Wine can tell where a link
# leads; and in a prefix with no Z:, where DIR lies on a drive D: of its own and the links lead to no drive
# at all, so that Wine cannot say where a handle lies (GetFinalPathNameByHandleW fails): what cannot be
# told must be refused.
#
#   links_under_wine.sh EMULATOR-WORD... -- UNPACK MAKE-SAMPLE-CACHE PARENT-DIR
#
# The files live in a new directory in PARENT-DIR, removed at the end.
set -eu
. "$(dirname "$0")/wine_emulator.sh"
unpack=$1 make_cache=$2
mkdir -p "$3"
work=$(mktemp -d "$3/links.XXXXXX")
without_z="$work/prefix-without-z"
trap 'eval "$environment WINEPREFIX=\"\$without_z\" wineserver -k" 2>/dev/null || true; rm -rf "$work"' EXIT

run "$make_cache" "$work/cache.zcache" --with-data >/dev/null
mkdir -p "$work/elsewhere"
printf keep >"$work/elsewhere/target"
snapshot() { (cd "$work" && ls -lR elsewhere && cat elsewhere/target) 2>&1 || true; }
before=$(snapshot)
failures=0
fail() {
  echo "$1"
  failures=$((failures + 1))
}

# check LAYOUT OUT DIR-ARGUMENT CACHE-ARGUMENT RUNNER: OUT is DIR on the host, the arguments are how the
# program is given DIR and the cache, RUNNER runs it.
check() {
  layout=$1 out=$2 directory=$3 cache=$4 runner=$5
  mkdir -p "$out"
  ln -s "$work/elsewhere" "$out/photos"                 # the entry photos/cat.jpg goes through it
  ln -s "$work/elsewhere/target" "$out/readme.txt"      # the entry readme.txt meets it
  ln -s "$work/elsewhere/dangling" "$out/notes.md"      # the entry notes.md meets it
  for option in "" -o; do
    status=0
    $runner $option -d "$directory" "$cache" >"$work/report" 2>"$work/errors" || status=$?
    after=$(snapshot)
    [ "$after" = "$before" ] || fail "$layout, with '$option': the folder outside changed: $after"
    for link in photos readme.txt notes.md; do
      [ -L "$out/$link" ] || fail "$layout, with '$option': the link $link is gone"
    done
    [ "$status" -eq 1 ] || fail "$layout, with '$option': exit status $status"
    grep -q 'entry 1 "photos/cat.jpg": failed: a folder on its path is a symbolic link' "$work/errors" ||
      fail "$layout, with '$option': no refusal of the folder link: $(cat "$work/errors")"
    # The one entry that no link stands in the way of is written, and with -o written again.
    [ -s "$out/müsic/東京.ogg" ] || fail "$layout, with '$option': the other entry is missing"
  done
  grep -q 'entry 0 "readme.txt": failed: a file of that name leads elsewhere' "$work/errors" ||
    fail "$layout: -o did not refuse the file link: $(cat "$work/errors")"
  grep -q 'entry 3 ' "$work/errors" && fail "$layout: -o did not replace the other entry: $(cat "$work/errors")"
  return 0
}

in_tests_prefix() { run "$unpack" "$@"; }
check "the tests' prefix" "$work/out" "$work/out" "$work/cache.zcache" in_tests_prefix

# The prefix without Z: shares the tests' drive C: and copies their registry, which keeps Wine from
# setting the prefix up again; the program and the cache lie on D:. Wine writes a prefix's registry to its
# files when the prefix's server ends, which nothing else running keeps from happening (the test runs on
# its own).
eval "$environment wineserver -w"
mkdir -p "$without_z/dosdevices" "$work/drive"
cp "$prefix/system.reg" "$prefix/user.reg" "$prefix/userdef.reg" "$prefix/.update-timestamp" "$without_z/"
ln -s "$prefix/drive_c" "$without_z/dosdevices/c:"
ln -s "$work/drive" "$without_z/dosdevices/d:"
cp "$unpack" "$work/drive/zentrel-unpack.exe"
cp "$work/cache.zcache" "$work/drive/cache.zcache"
without_drive_z() { eval "$environment WINEPREFIX=\"\$without_z\" wine 'D:\\zentrel-unpack.exe' \"\$@\""; }
check "a prefix without Z:" "$work/drive/out" 'D:\out' 'D:\cache.zcache' without_drive_z
[ ! -e "$without_z/dosdevices/z:" ] || fail "Wine made a drive Z: in the prefix meant to have none"

[ "$failures" -eq 0 ] && echo "nothing outside the folder changed"
