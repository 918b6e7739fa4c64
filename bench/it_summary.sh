#!/usr/bin/env bash
# The IT adapter's summary ("/c1 show J") with 240 drives in 10 enclosures: wall and CPU
# time, exchanges in all and per drive, against the built-in machine's IT adapter in the same
# run.
set -euo pipefail
build=${1:-build}
here=$(cd "$(dirname "$0")/.." && pwd)
"$build/bench/korb_it_summary_bench" "${BENCH_FIXTURE:-$here/tests/fixtures/it_bench_240.json}"
