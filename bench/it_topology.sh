#!/usr/bin/env bash
# The library's topology record (1/6) of an IT adapter with 8 cascaded expanders and 240
# drives: wall time and exchanges (page reads, SMP) of one record, against the built-in IT
# adapter; target under 0.5 s.
set -euo pipefail
build=${1:-build}
"$build/bench/korb_it_topology_bench" "${BENCH_EXPANDERS:-8}" "${BENCH_DRIVES:-240}"
