#!/usr/bin/env bash
# Holds the shell completions of completions/ to the programs. For each program: bash has registered its
# completion function (complete -p), and what that function offers for "-" (a compgen run), what fish
# offers (complete -C) and what the PowerShell completer lists are the options of the program's --help.
# Then bash and fish offer folders after an option that takes one, and bash files anywhere else and only
# files after "--". Run by CTest as
#   completion_check.sh SOURCE_DIR WORK_DIR PROGRAM...   (the built programs)
set -euo pipefail
source_dir=$1 work=$2
shift 2
failures=0
fail() {
  echo "completion_check: $*" >&2
  failures=$((failures + 1))
}

. "$(dirname "$0")/../support/help_options.sh"

# What bash's completion of $1 offers for the last of the words given, one a line, sorted.
bash_offers() {
  bash --norc --noprofile -c '
    source "$1"
    shift
    registered=$(complete -p "$1") || exit 1
    function=${registered##*-F }
    function=${function%% *}
    COMP_WORDS=("$@")
    COMP_CWORD=$(($# - 1))
    "$function" "$1" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    printf "%s\n" "${COMPREPLY[@]}"' bash "$source_dir/completions/zentrel.bash" "$@" | sed '/^$/d' | sort
}

# What fish offers for the command line $2 of program $1, without the descriptions. In an empty folder, or
# in the one named by $3, since fish offers files that start with - beside the options.
fish_offers() {
  (cd "${3:-folder}" && fish --no-config -c "source '$source_dir/completions/$1.fish'; complete -C '$2'") |
    cut -f1 | sort
}

# The options that the PowerShell completer lists for $1.
powershell_options() {
  sed -n "s/^ *'$1' = //p" "$source_dir/completions/zentrel-completion.ps1" | grep -o "'-[^']*'" | tr -d "'" | sort
}

# The same lines, or a failure naming what differs.
same() {
  local what=$1 expected=$2 got=$3
  [[ $got == "$expected" ]] || fail "$what: offers [$(echo $got)], expected [$(echo $expected)]"
}

rm -rf "$work" && mkdir -p "$work/folder" && touch "$work/file.zcache" "$work/-odd.zcache"
cd "$work"
for path in "$@"; do
  program=$(basename "$path")
  options=$(help_options "$path")
  [[ -n $options ]] || fail "$program --help lists no option"
  same "bash, $program -" "$options" "$(bash_offers "$program" -)"
  same "bash, $program f" "$(printf '%s\n' file.zcache folder)" "$(bash_offers "$program" f)"
  same "bash, $program -- -" "-odd.zcache" "$(bash_offers "$program" -- -)"
  if command -v fish >/dev/null; then
    same "fish, $program -" "$(grep -vx -- -- <<<"$options")" "$(fish_offers "$program" "$program -")"
  fi
  if [[ $program != zentrel-hdr ]]; then
    same "PowerShell, $program" "$(grep -vx -- -- <<<"$options")" "$(powershell_options "$program")"
  fi
done
same "bash, zentrel-unpack -d f" "folder" "$(bash_offers zentrel-unpack -d f)"
command -v fish >/dev/null && same "fish, zentrel-unpack -d f" "folder/" "$(fish_offers zentrel-unpack 'zentrel-unpack -d f' .)"
command -v fish >/dev/null || echo "completion_check: fish is not installed: its completions are not checked"

((failures == 0)) || exit 1
echo "the completions offer each program's options"
