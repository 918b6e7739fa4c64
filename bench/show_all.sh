#!/usr/bin/env bash
# The full controller report on the summary benchmark's large emulated machine (generated at
# run time): wall and CPU time, peak memory and firmware exchanges per controller by opcode of
# "/call show all J", beside "/call show J" on the same machine, and the cost per drive of one
# controller's report.
set -euo pipefail
build=${1:-build}
"$build/bench/korb_show_all_bench" "${BENCH_CONTROLLERS:-8}" "${BENCH_DRIVES:-240}" "${BENCH_VDS:-64}"
