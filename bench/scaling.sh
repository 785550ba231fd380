#!/usr/bin/env bash
# tvcmelody's scaling figures, in one command: bench/scaling.sh
# Builds tvcmelody and bench_inputs in build-bench/ (the bench preset) and prints, for
# each damaged or hostile kind of song, the time and peak memory per input byte at N and
# at 8N and the ratio of the times. It never fails on a figure.
#   BENCH_RUNS=3        runs of each size (the best counts)
#   BENCH_TIMEOUT=300   seconds after which a run is cut and shown as such
#   BENCH_SCALE=1       every size times this (0.125 for a quick look)
#   BENCH_ONLY="parts tracks"   only these kinds
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=$root/build-bench
(cd "$root" && cmake --preset bench >/dev/null && cmake --build --preset bench -j2 --target tvcmelody bench_inputs >/dev/null)
only=()
[ -n "${BENCH_ONLY:-}" ] && only=(--only ${BENCH_ONLY})
exec /usr/bin/python3 "$here/scaling.py" --tvcmelody "$build/tvcmelody/tvcmelody" --inputs "$build/bench/bench_inputs" \
  --runs "${BENCH_RUNS:-3}" --timeout "${BENCH_TIMEOUT:-300}" --scale "${BENCH_SCALE:-1}" "${only[@]}"
