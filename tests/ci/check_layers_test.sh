#!/usr/bin/env bash
# .ci/check_layers on a copy of the tree: the copy as it stands keeps to its layers, and every breach
# planted in it, one at a time, fails the check with a message that names the file.
#
#   check_layers_test.sh SOURCE_DIR WORK_DIR
set -euo pipefail
source=$1
work=$2

rm -rf "$work"
copy=$work/tree
mkdir -p "$copy"
git -C "$source" ls-files -z | tar -C "$source" --null -T - -cf - | tar -C "$copy" -xf -
git -C "$copy" init -q
git -C "$copy" add -A

if ! "$copy/.ci/check_layers" >"$work/clean.out" 2>&1; then
  echo "the unchanged copy fails the check:" >&2
  cat "$work/clean.out" >&2
  exit 1
fi

failures=0
# Plants `text` at the end of `file` (a new file when there is none), runs the check, and puts the file
# back: the check must fail and name the file.
plant() {
  local file=$1 text=$2 why=$3
  local existed=0
  [[ -e $copy/$file ]] && existed=1 && cp "$copy/$file" "$work/original"
  mkdir -p "$(dirname "$copy/$file")"
  printf '%s\n' "$text" >>"$copy/$file"
  git -C "$copy" add -- "$file"
  if "$copy/.ci/check_layers" >"$work/planted.out" 2>&1; then
    echo "not caught: $why ($file)" >&2
    failures=$((failures + 1))
  elif ! grep -qF "layering: $file" "$work/planted.out"; then
    echo "caught without naming $file: $why" >&2
    cat "$work/planted.out" >&2
    failures=$((failures + 1))
  fi
  if ((existed)); then
    cp "$work/original" "$copy/$file"
    git -C "$copy" add -- "$file"
  else
    git -C "$copy" rm -q --cached -- "$file"
    rm "$copy/$file"
  fi
}

plant inspect/listing/listing.h '#include "platform/system/console.h"' "the system's side below a main.cc"
plant inspect/report/text_report.cc '#include "platform/system/system_environment.h"' "SystemEnvironment below a main.cc"
plant hdr/extraction.cc '#include "platform/system/system_staged_output.h"' "the system's staged output below a main.cc"
plant unpack/entry_writer.cc '#include "platform/system/interruption.h"' "the interruptions' table below a main.cc"
plant text/name_text.h '#include "platform/system/system_file.h"' "the system's side in a layer beneath the programs"
plant inspect/diff/diff_run.h '#include "inspect/page/page_output.h"' "the comparison including the page"
plant inspect/page/html_report.h '#include "inspect/diff/index_diff.h"' "the page including the comparison"
plant inspect/listing/listing.h '#include "inspect/report/text_report.h"' "one feature including another"
plant inspect/model/summary.h '#include "inspect/report/report_run.h"' "the model including a feature above it"
plant inspect/report/report_run.h '#include "inspect/command_line.h"' "a feature including the front above it"
plant inspect/diff/rows/extra.h '#include "inspect/page/block_map.h"' "a folder added inside a feature"
plant index/cache_index.h '#include "text/number_text.h"' "the store including a layer above it"
plant platform/file.h '#include "index/format.h"' "the platform including the store"
plant cli/option_table.h '#include "text/text_output.h"' "the command line including the companions' text"
plant hdr/extraction.h '#include "unpack/safe_name.h"' "one program including another"
plant unpack/safe_name.cc $'#ifdef _WIN32\n#endif' "a system's branch outside platform/"

if ((failures)); then
  echo "$failures planted breach(es) passed the layer check" >&2
  exit 1
fi
echo "every planted breach failed the layer check"
