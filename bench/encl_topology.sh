#!/usr/bin/env bash
# The PHY error counters of 16 enclosures behind 16 cascaded 36-PHY expanders: wall time and
# SMP exchanges of "/c0/eall show phyerrorcounters J" against the enclosure summary of the same
# machine; under 0.5 s, one REPORT GENERAL per expander, at most one DISCOVER per expander PHY
# and one REPORT PHY ERROR LOG per enclosure PHY.
set -euo pipefail
build=${1:-build}
"$build/bench/korb_encl_topology_bench" "${BENCH_EXPANDERS:-16}"
