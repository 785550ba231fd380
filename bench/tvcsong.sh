#!/usr/bin/env bash
# tvcsong's benchmark: bash bench/tvcsong.sh
# A 4-minute pop song (a tune, block chords, a bass and drums at 120 quarter notes a
# minute, from bench_inputs) the whole way with tvcsong, against what it does beyond
# tvcmelody: tvcmelody alone, plus the tape WAV's writing (tvccas on the listing). Prints
# the medians and their ratio, the goal being at most 1.2; it never fails on a figure.
#   BENCH_RUNS=11   timed runs of each command
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=$root/build-bench
runs=${BENCH_RUNS:-11}
(cd "$root" && cmake --preset bench >/dev/null && cmake --build --preset bench -j2 >/dev/null)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
"$build/bench/bench_inputs" song song.mid 44000
"$build/tvcmelody/tvcmelody" song.mid >/dev/null
"$build/src/midi2tvc" song.melody.mid </dev/null >/dev/null

# The median wall time of a command, in milliseconds.
median_ms() {
  local times=()
  for _ in $(seq "$runs"); do
    local start end
    start=$(date +%s%N)
    "$@" </dev/null >/dev/null
    end=$(date +%s%N)
    times+=($(((end - start) / 1000)))
  done
  printf '%s\n' "${times[@]}" | sort -n | awk -v n="$runs" 'NR == int((n + 1) / 2) { printf "%.1f", $1 / 1000 }'
}

song=$(median_ms "$build/tvcsong/tvcsong" song.mid)
melody=$(median_ms "$build/tvcmelody/tvcmelody" song.mid)
tape=$(median_ms "$build/tvccas/tvccas" tvcsound.txt tape.wav)
playing=$("$build/tvcsong/tvcsong" --cas x.cas song.mid | sed -n 's/^playing time: \([^ ]*\) .*/\1/p')
echo "tvcsong on a pop song of $(stat -c %s song.mid) bytes ($playing on the TVC), median of $runs runs:"
echo "  tvcsong song.mid (the .cas and the tape WAV):   $song ms"
echo "  tvcmelody song.mid:                             $melody ms"
echo "  tvccas tvcsound.txt tape.wav (the tape WAV):    $tape ms"
awk -v s="$song" -v m="$melody" -v t="$tape" \
  'BEGIN { printf "  ratio: %.2f of tvcmelody plus the tape WAV (goal: at most 1.2)\n", s / (m + t) }'
