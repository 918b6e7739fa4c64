#!/usr/bin/env bash
# Exchanges per second of the controller-information DCMD on the emulated machine.
set -euo pipefail
build=${1:-build}
"$build/bench/korb_exchange_bench" "${BENCH_EXCHANGES:-20000}"
