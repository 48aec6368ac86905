#!/bin/sh
# Runs a shell command line on a terminal of its own (script(1)): Wine gives a Windows program a console
# only there, and that console has the program to itself, as one that Explorer opens for a dropped file.
#
#   on_console.sh key COMMAND-LINE    a key is typed on the terminal, ready when the program asks for one
#   on_console.sh none COMMAND-LINE   nothing is ever typed, and the input never ends: a program that waits
#                                     for a key waits until the test's time runs out
#
# The terminal's output, standard output and standard error alike, is this script's standard output.
set -eu
input=$1
command_line=$2
case $input in
  key) printf x | script -qec "$command_line" /dev/null ;;
  none)
    # A FIFO opened for reading and writing at once never reports its end and never delivers anything.
    fifo=$(mktemp -u)
    mkfifo "$fifo"
    trap 'rm -f "$fifo"' EXIT
    trap 'exit 129' HUP
    trap 'exit 130' INT
    trap 'exit 143' TERM
    script -qec "$command_line" /dev/null 0<>"$fifo"
    ;;
  *) echo "on_console.sh: key or none, not $input" >&2; exit 2 ;;
esac
