# Sourced by the scripts that run a program under Wine. Takes the emulator's words from the arguments, up
# to and including `--`: CMake's `env NAME=VALUE... wine`, no word holding a single quote. Afterwards
# `run PROGRAM ARGUMENT...` runs a program under the emulator, `emulator` holds its words, `environment`
# the words before its last one (the settings without `wine`), for Wine's own tools, and `prefix` the Wine
# prefix they name (empty when they name none).
emulator="" environment="" prefix=""
while [ "$1" != "--" ]; do
  environment="$emulator"
  emulator="$emulator '$1'"
  case $1 in WINEPREFIX=*) prefix=${1#WINEPREFIX=} ;; esac
  shift
done
shift
run() { eval "$emulator \"\$@\""; }
