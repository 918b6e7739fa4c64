#!/usr/bin/env bash
# Request economy of the host bus adapters' commands on generated machines (the RAID
# controller and 1 or 8 IT or IR3 adapters of 8 to 128 drives behind cascaded expanders): CPU
# against jq and lsblk -J, exchanges against distinct requests, exchanges per added drive, the
# adapters' share of a RAID command, the IT flash's peak memory and (under callgrind) the
# instructions. An argument after the build folder narrows the runs.
set -euo pipefail
build=${1:-build}
BENCH_KORBCLI="$build/korbcli" "$build/bench/korb_library_economy_bench" "${@:2}"
