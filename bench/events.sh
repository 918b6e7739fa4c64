#!/usr/bin/env bash
# The event log at length: every record listed and the media-error export, on logs of 5 000,
# 10 000 and 20 000 events, against "show eventloginfo" on the same machine.
set -euo pipefail
build=${1:-build}
"$build/bench/korb_events_bench" "${BENCH_EVENTS:-20000}"
