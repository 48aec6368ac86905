#!/bin/sh
# Runs a shell command line on a terminal of its own (script(1)): Wine gives a Windows program a console
# only there, and that console has the program to itself, as one that Explorer opens for a dropped file.
#
#   on_console.sh key COMMAND-LINE    a key is typed on the terminal once the program shows
#                                     "Press any key to close this window." (one typed before would be
#                                     dropped on Windows, which drops the keys typed while a program ran)
#   on_console.sh none COMMAND-LINE   nothing is ever typed, and the input never ends: a program that waits
#                                     for a key waits until the test's time runs out
#
# The terminal's output, standard output and standard error alike, is this script's standard output.
set -eu
input=$1
command_line=$2
case $input in
  key | none) ;;
  *) echo "on_console.sh: key or none, not $input" >&2; exit 2 ;;
esac
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM
# The terminal's keyboard: a FIFO opened for reading and writing at once never reports its end, and
# delivers only what the typist writes to it.
mkfifo "$scratch/keyboard"
exec 3<>"$scratch/keyboard"
typist=
if [ "$input" = key ]; then
  : >"$scratch/screen"
  (
    until grep -q 'Press any key to close this window' "$scratch/screen"; do sleep 0.1; done
    printf x
  ) >&3 &
  typist=$!
fi
# The terminal's output is shown as it comes and kept for the typist to watch.
{ script -qec "$command_line" /dev/null <&3 || echo $? >"$scratch/status"; } | tee "$scratch/screen"
if [ -n "$typist" ]; then kill "$typist" 2>/dev/null || true; fi
exit "$(cat "$scratch/status" 2>/dev/null || echo 0)"
