#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each harness for SECONDS seconds (default 60) on
# a seed corpus of the project's own COBOL programs and reader inputs, from a fixed libFuzzer
# seed so that a run can be repeated. Usage: scripts/fuzz.sh [SECONDS [HARNESS...]]
# An input that breaks a harness is kept as build/fuzz/artifacts/HARNESS-crash-...; add it to
# tests/fuzz/HARNESS/ so that the test suite replays it. Skipped, with a note, when clang or
# its libFuzzer is missing.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
shift || true
harnesses=("$@")
[ ${#harnesses[@]} -gt 0 ] || harnesses=(frontend copybooks analyses testdata readers)
build=${FUZZ_BUILD:-build/fuzz}
jobs=${JOBS:-$(nproc)}

if ! command -v clang++ >/dev/null 2>&1; then
  echo "fuzz: clang++ not found, skipped"
  exit 0
fi
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DFERROWICK_FUZZ=ON -DFERROWICK_WERROR=OFF -DFERROWICK_BUILD_TESTS=OFF -DFERROWICK_BUILD_BENCH=OFF \
  -DBUILD_SHARED_LIBS=OFF >/dev/null
if ! grep -q "fuzz_frontend" "$build/build.ninja"; then
  echo "fuzz: this clang does not link -fsanitize=fuzzer, skipped"
  exit 0
fi
cmake --build "$build" -j "$jobs" --target $(printf 'fuzz_%s ' "${harnesses[@]}")

# Seeds: the COBOL programs for the harnesses that read source text, the JSON and CSV files for
# the readers; the kept reproducers of each harness as well.
seeds="$build/seeds"
rm -rf "$seeds" && mkdir -p "$seeds/cobol" "$seeds/readers"
find tests/programs examples -type f \( -iname '*.cbl' -o -iname '*.cob' -o -iname '*.cpy' \) -size -64k \
  -exec cp -t "$seeds/cobol" {} +
find tests examples -type f \( -name '*.json' -o -name '*.csv' \) -size -64k -exec cp --backup=numbered -t "$seeds/readers" {} +

failed=()
mkdir -p "$build/artifacts"
for harness in "${harnesses[@]}"; do
  seed_dir="$seeds/cobol"
  [ "$harness" = readers ] && seed_dir="$seeds/readers"
  work="$build/corpus/$harness"
  mkdir -p "$work"
  kept=()
  [ -d "tests/fuzz/$harness" ] && kept=("tests/fuzz/$harness")
  echo "== fuzz $harness (${seconds} s)"
  if ! "$build/fuzz/fuzz_$harness" -max_total_time="$seconds" -seed=1 -timeout=30 -rss_limit_mb=3072 \
      -print_final_stats=1 -artifact_prefix="$build/artifacts/$harness-" "$work" "$seed_dir" "${kept[@]}" \
      >"$build/artifacts/$harness.log" 2>&1; then
    tail -n 40 "$build/artifacts/$harness.log"
    failed+=("$harness")
  else
    grep -E '^stat::number_of_executed_units|^Done' "$build/artifacts/$harness.log" | tr '\n' ' '; echo
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz: failed: ${failed[*]} (inputs in $build/artifacts)"
  exit 1
fi
echo "fuzz: ${#harnesses[@]} harnesses ran ${seconds} s each without a fault"
