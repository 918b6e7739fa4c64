#!/usr/bin/env bash
# add vd each r0 on a generated controller of 64 unconfigured drives: wall time and firmware
# exchanges against the controller summary of the same run.
set -euo pipefail
build=${1:-build}
"$build/bench/korb_add_each_bench" "${BENCH_DRIVES:-64}" "${BENCH_RUNS:-3}"
