#!/usr/bin/env bash
# Measures two builds of the command line side by side in one run, each measurement taken in
# turn for A and B so that both see the same machine: start-up (`--version`), `parse` of a
# whole corpus in one process and in one process per file (CPU, instructions and page faults),
# and `parse` against `analyze` on the benchmarks' generated program.
#
#   scripts/pair-cli.sh A B [CORPUS] [WRITE_PROGRAM]
#
# A and B are ferrowick commands (an earlier build and this one, say). CORPUS defaults to the
# shared NIST corpus beside the checkout, WRITE_PROGRAM to the build's ferrowick_write_program.
# Instructions are counted by valgrind (cachegrind without its cache model), JOBS runs of it at
# a time for the process per file (default 4); CPU times are user plus system, the median of
# RUNS runs (default 5).
set -euo pipefail

usage() {
  sed -n '7,8p' "$0" | sed 's/^# *//' >&2
  exit 2
}

[ $# -ge 2 ] || usage
a=$(realpath "$1")
b=$(realpath "$2")
corpus=$(realpath "${3:-$(dirname "$0")/../../shared/corpus/nist}")
write_program=${4:-$(dirname "$0")/../build/release/bench/ferrowick_write_program}
runs=${RUNS:-5}
jobs=${JOBS:-4}
for tool in "$a" "$b" "$write_program"; do
  [ -x "$tool" ] || { echo "not an executable: $tool" >&2; exit 2; }
done
command -v valgrind >/dev/null || { echo "valgrind is needed to count instructions" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$write_program" 50000 >"$work/GENERATED.cbl"
mapfile -t programs < <(find "$corpus" -maxdepth 1 -type f -iname '*.cbl' | sort)

# Instructions the command runs, start-up and exit included.
instructions() {
  { valgrind --tool=cachegrind --cache-sim=no --cachegrind-out-file=/dev/null "$@" 2>&1 >/dev/null || true; } |
    sed -n 's/.*I *refs: *//p' | tr -d ,
}

# Instructions of `parse` run once per file of the corpus, summed. Each run writes its own log,
# named after its file, so that runs side by side neither mix their lines nor (by a process
# number used again) overwrite each other's log.
per_file_instructions() {
  rm -rf "$work/each" && mkdir "$work/each"
  xargs -a "$work/programs" -P "$jobs" -I{} sh -c 'valgrind --tool=cachegrind --cache-sim=no \
    --cachegrind-out-file=/dev/null --log-file="$1/$(basename "$3").log" "$2" parse "$3" >/dev/null 2>&1' \
    sh "$work/each" "$1" {} || true
  cat "$work/each"/*.log | sed -n 's/.*I *refs: *//p' | tr -d , | awk '{ total += $1 } END { printf "%.0f\n", total }'
}

# CPU seconds (user + system) of the command line given as one text, whatever its status.
cpu_seconds() {
  local TIMEFORMAT='%3U %3S'
  { time bash -c "$1" >/dev/null 2>&1 || true; } 2>&1 | awk '{ printf "%.3f\n", $1 + $2 }'
}

# Minor page faults of the command line given as one text, its children included (GNU time),
# or "-" without GNU time: the pages a run maps or copies, which a process per file pays anew.
page_faults() {
  [ -x /usr/bin/time ] || { echo "-"; return; }
  { /usr/bin/time -f '%R' bash -c "$1 >/dev/null 2>&1" 2>&1 || true; } | tail -n 1
}

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# Median CPU seconds of RUNS runs of a command line for A and for B, in turn.
paired_cpu() {
  local template=$1 i
  : >"$work/a.times"
  : >"$work/b.times"
  for ((i = 0; i < runs; i++)); do
    cpu_seconds "${template//@/$a}" >>"$work/a.times"
    cpu_seconds "${template//@/$b}" >>"$work/b.times"
  done
  echo "$(median <"$work/a.times") $(median <"$work/b.times")"
}

row() { printf '%-44s %16s %16s\n' "$@"; }
ratio() { awk -v x="$1" -v y="$2" 'BEGIN { printf "%.2f", (y > 0 ? x / y : 0) }'; }

row "" "A" "B"
row "start-up: --version instructions" "$(instructions "$a" --version)" "$(instructions "$b" --version)"
read -r a_start b_start < <(paired_cpu 'for i in $(seq 200); do @ --version; done')
row "start-up: --version CPU ms (per run)" "$(ratio "$a_start" 0.2)" "$(ratio "$b_start" 0.2)"
# What starting any program costs here (fork, exec, the C library), for comparison.
read -r true_start _ < <(paired_cpu 'for i in $(seq 200); do /bin/true; done')
row "  the same for /bin/true" "$(ratio "$true_start" 0.2)" ""
row "start-up: --version page faults" "$(page_faults "$a --version")" "$(page_faults "$b --version")"

printf '%s\n' "${programs[@]}" >"$work/programs"
read -r a_one b_one < <(paired_cpu "xargs -a $work/programs @ parse")
row "corpus parse, one process: CPU s" "$a_one" "$b_one"
read -r a_each b_each < <(paired_cpu "xargs -a $work/programs -n 1 @ parse")
row "corpus parse, a process per file: CPU s" "$a_each" "$b_each"
row "  per file / one process" "$(ratio "$a_each" "$a_one")" "$(ratio "$b_each" "$b_one")"
# The floor of the process per file: as many runs of a program that does nothing.
read -r true_each _ < <(paired_cpu "xargs -a $work/programs -n 1 /bin/true")
row "  the same for /bin/true: CPU s" "$true_each" ""
row "corpus parse, one process: page faults" "$(page_faults "xargs -a $work/programs $a parse")" \
  "$(page_faults "xargs -a $work/programs $b parse")"
row "corpus parse, a process per file: page faults" "$(page_faults "xargs -a $work/programs -n 1 $a parse")" \
  "$(page_faults "xargs -a $work/programs -n 1 $b parse")"
row "  the same for /bin/true" "$(page_faults "xargs -a $work/programs -n 1 /bin/true")" ""
a_corpus=$(instructions "$a" parse "${programs[@]}")
b_corpus=$(instructions "$b" parse "${programs[@]}")
row "corpus parse, one process: instructions" "$a_corpus" "$b_corpus"
row "  A / B" "" "$(ratio "$a_corpus" "$b_corpus")"
a_corpus_each=$(per_file_instructions "$a")
b_corpus_each=$(per_file_instructions "$b")
row "corpus parse, a process per file: instructions" "$a_corpus_each" "$b_corpus_each"
row "  per file / one process" "$(ratio "$a_corpus_each" "$a_corpus")" "$(ratio "$b_corpus_each" "$b_corpus")"

a_parse=$(instructions "$a" parse "$work/GENERATED.cbl")
b_parse=$(instructions "$b" parse "$work/GENERATED.cbl")
a_analyze=$(instructions "$a" analyze "$work/GENERATED.cbl")
b_analyze=$(instructions "$b" analyze "$work/GENERATED.cbl")
row "generated 50,000 lines: parse instructions" "$a_parse" "$b_parse"
row "generated 50,000 lines: analyze instructions" "$a_analyze" "$b_analyze"
row "  analyze / parse" "$(ratio "$a_analyze" "$a_parse")" "$(ratio "$b_analyze" "$b_parse")"
