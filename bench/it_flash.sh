#!/usr/bin/env bash
# The IT adapter's flash at 64 MiB: download of a firmware image and upload of the whole flash,
# each a fresh program: wall and CPU time, peak memory and exchanges; under 2 s each; with
# valgrind installed, the download's passes over its image.
set -euo pipefail
build=${1:-build}
BENCH_KORBCLI="$build/korbcli" "$build/bench/korb_it_flash_bench" "${BENCH_MIB:-64}"
