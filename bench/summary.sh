#!/usr/bin/env bash
# The controller summary on a large emulated machine (generated at run time): wall time, peak
# memory and firmware exchanges of "/call show J", and the cost per drive of one controller.
set -euo pipefail
build=${1:-build}
"$build/bench/korb_summary_bench" "${BENCH_CONTROLLERS:-8}" "${BENCH_DRIVES:-240}" "${BENCH_VDS:-64}"
