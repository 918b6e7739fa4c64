#!/usr/bin/env bash
# Request economy of a fixed list of commands on one large generated machine: CPU against jq,
# exchanges against distinct requests, host-disk opens and (under callgrind) the cost per
# drive and VD at three sizes. An argument after the build folder narrows the list.
set -euo pipefail
build=${1:-build}
BENCH_KORBCLI="$build/korbcli" "$build/bench/korb_economy_bench" "${@:2}"
