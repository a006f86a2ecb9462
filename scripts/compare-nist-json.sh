#!/usr/bin/env bash
# Writes the JSON model of every program of a corpus, once as the file reads and once with its
# COPY statements expanded from the corpus itself, and compares two such sets byte for byte.
# A change meant to keep behaviour keeps every output, error message and exit status the same.
#
#   scripts/compare-nist-json.sh snapshot OUT_DIR [FERROWICK] [CORPUS]
#   scripts/compare-nist-json.sh compare  SNAPSHOT_DIR [FERROWICK] [CORPUS]
#
# FERROWICK defaults to build/release/ferrowick, CORPUS to the shared corpus beside the
# checkout (../shared/corpus/nist, as `make corpus` reads it).
# `compare` writes a fresh set beside the snapshot's name (SNAPSHOT_DIR.now), lists every file
# that differs and exits 1 if any does.
set -euo pipefail

usage() {
  sed -n '5,6p' "$0" | sed 's/^# *//' >&2
  exit 2
}

[ $# -ge 2 ] || usage
mode=$1
dir=$2
ferrowick=${3:-build/release/ferrowick}
corpus=${4:-$(dirname "$0")/../../shared/corpus/nist}
[ -x "$ferrowick" ] || { echo "no ferrowick binary at $ferrowick" >&2; exit 2; }
[ -d "$corpus" ] || { echo "no corpus at $corpus" >&2; exit 2; }
ferrowick=$(realpath "$ferrowick")
corpus=$(realpath "$corpus")

# One program: the model's JSON, what went to standard error and the exit status, per reading.
write_one() {
  local ferrowick=$1 corpus=$2 out=$3 file=$4
  local name
  name=$(basename "$file")
  set +e
  "$ferrowick" parse --json "$file" >"$out/plain/$name.json" 2>"$out/plain/$name.err"
  echo $? >"$out/plain/$name.status"
  "$ferrowick" parse --json -I "$corpus" "$file" >"$out/copy/$name.json" 2>"$out/copy/$name.err"
  echo $? >"$out/copy/$name.status"
}
export -f write_one

write_set() {
  local out=$1
  rm -rf "$out"
  mkdir -p "$out/plain" "$out/copy"
  find "$corpus" -maxdepth 1 -type f \( -iname '*.cbl' -o -iname '*.cob' \) -print0 | sort -z |
    xargs -0 -n 1 -P "$(nproc)" bash -c 'write_one "$@"' _ "$ferrowick" "$corpus" "$out"
  local programs
  programs=$(find "$out/plain" -name '*.json' | wc -l)
  echo "$programs programs written to $out"
}

case $mode in
  snapshot)
    write_set "$dir"
    ;;
  compare)
    [ -d "$dir/plain" ] || { echo "no snapshot at $dir" >&2; exit 2; }
    write_set "$dir.now"
    if diff -rq "$dir" "$dir.now"; then
      echo "identical: $(find "$dir" -type f | wc -l) files"
    else
      echo "DIFFERENT: the files above changed" >&2
      exit 1
    fi
    ;;
  *)
    usage
    ;;
esac
