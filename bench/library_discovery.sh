#!/usr/bin/env bash
# The library adapters' discovery: "show J" on 1 RAID controller and 8 IT adapters, wall time,
# exchanges and port opens against "show VXONLY J" on the same machine in the same run; then
# the time from the last output of "korbcli show" on the default machine to its exit, against
# "korbcli -v".
set -euo pipefail
build=${1:-build}
"$build/bench/korb_library_discovery_bench" "${BENCH_ADAPTERS:-8}" "$build/korbcli"
