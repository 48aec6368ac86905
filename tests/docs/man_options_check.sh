#!/usr/bin/env bash
# Holds each program's manual page to its --help: the options that the page's OPTIONS section describes
# (the tags of its .TP paragraphs) are the options that --help lists, neither more nor fewer. Run by CTest
#   man_options_check.sh MAN_DIR PROGRAM...   (the configured pages, the built programs)
set -euo pipefail
man_dir=$1
shift
failures=0

. "$(dirname "$0")/../support/help_options.sh"

# The options that the page's OPTIONS section names in its tags: each word of a tag line that starts with
# a dash (roff's \-), with the fonts and quotes of the macros taken away.
man_options() {
  sed -n '/^\.SH OPTIONS/,/^\.SH /p' "$1" | sed -n '/^\.TP/{n;p}' | sed 's/\\f[BIRP]//g; s/\\-/-/g; s/"/ /g' |
    tr ' ' '\n' | grep '^-' | sort -u
}

for program in "$@"; do
  name=$(basename "$program")
  name=${name%.exe}
  page=$man_dir/$name.1
  listed=$(help_options "$program")
  described=$(man_options "$page")
  if [[ -z $listed || $listed != "$described" ]]; then
    echo "$name: --help lists [$(echo $listed)], $name(1) describes [$(echo $described)]" >&2
    failures=$((failures + 1))
  fi
done
((failures == 0)) && echo "each manual page describes the options of its program's --help"
