#!/usr/bin/env bash
# The controller summary on a large emulated machine (generated at run time): wall time, CPU
# time, peak memory, exit status and firmware exchanges (beside the distinct ones) of
# "/call show J" against jq's time to read the state file and print the output, and the cost
# per drive of one controller (instructions under valgrind, when it is installed).
set -euo pipefail
build=${1:-build}
BENCH_KORBCLI="$build/korbcli" \
  "$build/bench/korb_summary_bench" "${BENCH_CONTROLLERS:-8}" "${BENCH_DRIVES:-240}" "${BENCH_VDS:-64}"
