#!/usr/bin/env bash
# The full text report of one controller of 240 drives, 64 VDs and 20 000 events: wall and CPU
# time, peak memory and firmware exchanges of "/c0 show alilog" beside "/c0 show J" on the same
# machine, and the cost by drive count and by event count.
set -euo pipefail
build=${1:-build}
"$build/bench/korb_alilog_bench" "${BENCH_DRIVES:-240}" "${BENCH_VDS:-64}" "${BENCH_EVENTS:-20000}"
