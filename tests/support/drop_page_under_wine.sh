#!/bin/sh
# A cache dropped onto zentrel-inspect.exe, for the Windows build under Wine: on a console of its own
# (on_console.sh) and with the cache as its only argument, the program writes the cache's page beside it,
# a new file each time under the first name where nothing stands (NAME.html, then past a folder named
# NAME (2).html, NAME (3).html), asks the desktop to open it, and holds the window.
# What opens a page is Wine's association for .html files, set in the tests' prefix to a command that
# writes down the path it was given, rather than to a browser.
#
#   drop_page_under_wine.sh EMULATOR-WORD... -- INSPECT SAMPLE ON-CONSOLE PARENT-DIR
#
# The files live in a new directory in PARENT-DIR, removed at the end. The emulator's words are CMake's:
# `env NAME=VALUE... wine` (support/wine_emulator.sh).
set -eu
. "$(dirname "$0")/wine_emulator.sh"
inspect=$1 sample=$2 on_console=$3
mkdir -p "$4"
work=$(mktemp -d "$4/drop-page.XXXXXX")
trap 'rm -rf "$work"' EXIT

cp "$sample" "$work/dropped.zcache"
mkdir "$work/dropped (2).html"
opened="Z:$(printf '%s' "$work/opened.txt" | tr / '\\')"
set_key() {
  run reg add "$1" /ve /d "$2" /f >/dev/null 2>&1 || { echo "cannot set $1 in Wine's registry"; exit 1; }
}
set_key 'HKCR\.html' htmlfile
set_key 'HKCR\htmlfile\shell\open\command' "cmd /c echo %1>>$opened"

for page in 'dropped.html' 'dropped (3).html'; do
  screen=$(sh "$on_console" key "$emulator '$inspect' '$work/dropped.zcache'")
  printf '%s\n' "$screen"
  # The console wraps the page's long path, so only its line is looked for, and the prompt after it.
  case $screen in
    *"  page           "*"Press any key to close this window."*) ;;
    *) echo "the drop did not show its page and hold the window"; exit 1 ;;
  esac
  case $screen in
    *"could not be opened"*) echo "the page was not opened"; exit 1 ;;
  esac
  [ -s "$work/$page" ] || { echo "no page $page beside the cache"; exit 1; }
  head -c 15 "$work/$page" | grep -q '<!DOCTYPE html>' || { echo "$page is not a page"; exit 1; }
done
# The association's command runs on its own: it may still be writing.
tries=0
until [ "$(grep -c 'dropped' "$work/opened.txt" 2>/dev/null || echo 0)" -ge 2 ] || [ $tries -ge 50 ]; do
  sleep 0.2
  tries=$((tries + 1))
done
grep -q 'dropped\.html' "$work/opened.txt" && grep -q 'dropped (3)\.html' "$work/opened.txt" || {
  echo "the pages were not opened: $(cat "$work/opened.txt" 2>/dev/null)"
  exit 1
}
echo "each drop wrote a new page beside the cache and opened it"
