#!/usr/bin/env bash
# The snapdump download at length: one snapdump of 16, 32 and 64 MiB copied into a file,
# against "show snapdump" on the same machine.
set -euo pipefail
build=${1:-build}
"$build/bench/korb_snapdump_bench" "${BENCH_SNAPDUMP_MIB:-64}"
