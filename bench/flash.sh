#!/usr/bin/env bash
# Firmware downloads on the emulated machine: a streamed controller package (default 64 MiB)
# and a drive image (default 8 MiB); wall time, peak memory and exchanges against the
# controller summary of the same run.
set -euo pipefail
build=${1:-build}
"$build/bench/korb_flash_bench" "${BENCH_PACKAGE_MIB:-64}" "${BENCH_DRIVE_MIB:-8}"
