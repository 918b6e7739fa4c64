#!/usr/bin/env bash
# The detailed drive report of every drive of a controller with 240 drives: wall time, peak
# memory and firmware exchanges of "/c0/eall/sall show all J", against the controller summary
# of the same machine, and the exchanges per drive at 60, 120 and 240 drives.
set -euo pipefail
build=${1:-build}
"$build/bench/korb_drive_show_bench" "${BENCH_DRIVES:-240}" "${BENCH_VDS:-64}"
