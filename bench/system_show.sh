#!/usr/bin/env bash
# The system view ("show all J" on 8 controllers of 240 drives and 64 VDs) and the image
# inspection ("show file=" of a 64 MiB complete flash image): wall and CPU time, peak memory
# and exchanges against "/call show J" and "show ctrlcount J" of the same run.
set -euo pipefail
build=${1:-build}
"$build/bench/korb_system_show_bench" "${BENCH_CONTROLLERS:-8}" "${BENCH_DRIVES:-240}" \
  "${BENCH_VDS:-64}" "${BENCH_IMAGE_MIB:-64}"
