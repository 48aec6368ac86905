# bash completion for zentrel-hdr, zentrel-inspect and zentrel-unpack                -*- shell-script -*-
#
# Installed once under each program's name, so that bash-completion loads it for whichever is typed first;
# every copy completes all three. Options are offered for a word that starts with -, files for any other,
# and after "--" only files.

# The options of a program, as its --help lists them (tests/completion_check.sh holds the two to each
# other, and fish's and PowerShell's lists as well). A new option is a word on its program's line here, and
# on _zentrel_folder_options' too when its value is a folder.
_zentrel_options() {
  case $1 in
    zentrel-hdr) echo "--help -h --version" ;;
    zentrel-inspect) echo "--json --entries --header --plan --check --csv --csv=spreadsheet --csv=exact --ndjson --diff --data --stat -q --quiet --html --help --version --" ;;
    zentrel-unpack) echo "-l --list -t --test -p --to-stdout -d --directory -o --overwrite -n --never-overwrite -x --exclude -q --quiet --partial --json -h --help --version --" ;;
  esac
}

# Those of its options whose value is a folder.
_zentrel_folder_options() {
  case $1 in
    zentrel-unpack) echo "-d --directory" ;;
  esac
}

_zentrel() {
  local program=${1##*/} current=${COMP_WORDS[COMP_CWORD]} previous=${COMP_WORDS[COMP_CWORD - 1]} word
  program=${program%.exe}
  if [[ " $(_zentrel_folder_options "$program") " == *" $previous "* ]]; then
    mapfile -t COMPREPLY < <(compgen -d -- "$current")
    return
  fi
  for word in "${COMP_WORDS[@]:1:COMP_CWORD-1}"; do
    [[ $word == -- ]] && break
  done
  if [[ $word != -- && $current == -* ]]; then
    mapfile -t COMPREPLY < <(compgen -W "$(_zentrel_options "$program")" -- "$current")
  else
    mapfile -t COMPREPLY < <(compgen -f -- "$current")
  fi
}

complete -o filenames -F _zentrel zentrel-hdr zentrel-inspect zentrel-unpack
