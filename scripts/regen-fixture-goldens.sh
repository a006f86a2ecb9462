#!/bin/sh
# Regenerates, on purpose, the checked-in output of `ferrowick fixtures` that the golden test
# compares byte for byte (tests/programs/data/fixtures/INVOICE.golden). Run it after a change
# that is meant to alter generated fixtures, then review the diff before committing.
#
#   scripts/regen-fixture-goldens.sh [path/to/ferrowick]   (default: build/release/ferrowick)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
cli=${1:-"$root/build/release/ferrowick"}
cd "$root/tests/programs/data/fixtures"
rm -rf INVOICE.golden
"$cli" fixtures INVOICE.cbl --seed 42 -o INVOICE.golden >/dev/null
echo "regenerated $(find INVOICE.golden -type f | wc -l) files in tests/programs/data/fixtures/INVOICE.golden"
