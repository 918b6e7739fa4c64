#!/usr/bin/env bash
# The full report of every virtual drive of a controller with 64 VDs: wall time, peak memory
# and firmware exchanges of "/c0/vall show all J", against the VD table of the same machine,
# and the exchanges per VD at 16 and 64 VDs.
set -euo pipefail
build=${1:-build}
"$build/bench/korb_vd_show_bench" "${BENCH_VDS:-64}"
