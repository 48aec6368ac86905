#!/usr/bin/env bash
# Makes the conformance corpus (docs/conformance/) again and compares it with the copy in the repository,
# or, with `write`, puts the new one there. For each input that make-conformance-corpus writes it records
# what the programs make of it: NAME.json, the document of `zentrel-inspect --json --entries --plan NAME`;
# NAME.hdr, the index that `zentrel-hdr NAME NAME.hdr` writes (none where it writes nothing); and in
# expected.tsv a line per input with both exit statuses and zentrel-hdr's message.
#   conformance_corpus.sh check|write SOURCE_DIR MAKE_CONFORMANCE_CORPUS ZENTREL_HDR ZENTREL_INSPECT
set -euo pipefail
mode=$1
source_dir=$(cd "$2" && pwd)
maker=$(realpath "$3") hdr=$(realpath "$4") inspect=$(realpath "$5")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
corpus=$work/conformance
mkdir "$corpus"
"$maker" "$corpus"
cd "$corpus"
printf 'input\tinspect-status\thdr-status\thdr-message\n' >expected.tsv
for input in $(ls | grep -E '\.(zcache|hdr)$' | sort); do
  inspect_status=0
  LC_ALL=C.UTF-8 "$inspect" --json --entries --plan "$input" >"$input.json" 2>/dev/null || inspect_status=$?
  hdr_status=0
  message=$("$hdr" "$input" "$input.out" 2>&1) || hdr_status=$?
  [[ -f $input.out ]] && mv "$input.out" "${input%.*}.extracted.hdr"
  printf '%s\t%s\t%s\t%s\n' "$input" "$inspect_status" "$hdr_status" "${message//$'\n'/ }" >>expected.tsv
done
cp "$source_dir/docs/conformance/README.md" "$corpus/README.md" 2>/dev/null || true
if [[ $mode == write ]]; then
  find "$source_dir/docs/conformance" -type f ! -name README.md -delete
  cp "$corpus"/* "$source_dir/docs/conformance/"
  exit 0
fi
if ! diff -r "$corpus" "$source_dir/docs/conformance" >"$work/differences"; then
  echo "docs/conformance/ is not what the programs make of the corpus now:" >&2
  head -40 "$work/differences" >&2
  echo "after a deliberate change: tests/format/conformance_corpus.sh write SOURCE_DIR ... (see docs/conformance/README.md)" >&2
  exit 1
fi
echo "docs/conformance/: $(ls "$corpus" | wc -l) files, as the programs make them"
