#!/usr/bin/env bash
# midi2tvc's benchmark, in one command: bench/run.sh
# Builds midi2tvc and the benchmark's helpers in build-bench/, makes the inputs in a
# temporary folder and prints the figures. It never fails on a figure.
#   BENCH_RUNS=11        timed runs of each program per input ((b), (c), Wine)
#   BENCH_SEARCH_RUNS=3  timed runs of each program on (a), the slow one
#   BENCH_SEARCH_MIB=16  the size of (a)
#   BENCH_TVCMELODY_BEFORE=REV  also time tvcmelody as it was at git revision REV (built
#                        from git archive in the build folder), for the choice's cost
#   BENCH_TVCMELODY_ONLY=1      only the tvcmelody figure
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=$root/build-bench
python=/usr/bin/python3

for tool in strace valgrind "$python"; do
  command -v "$tool" >/dev/null || { echo "bench: $tool is missing (apt-get install strace valgrind python3)" >&2; exit 2; }
done

# The bench preset: build-bench/, the programs' own build type.
(cd "$root" && cmake --preset bench >/dev/null && cmake --build --preset bench -j2 >/dev/null)
build_type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build/CMakeCache.txt")
before_args=()
if [ -n "${BENCH_TVCMELODY_BEFORE:-}" ]; then
  rev=$(git -C "$root" rev-parse --short "$BENCH_TVCMELODY_BEFORE")
  before=$build/before-$rev
  if [ ! -x "$before/build/tvcmelody/tvcmelody" ]; then
    mkdir -p "$before/src"
    git -C "$root" archive "$rev" | tar -x -C "$before/src"
    cmake -S "$before/src" -B "$before/build" -DCMAKE_BUILD_TYPE="${build_type:-RelWithDebInfo}" >/dev/null
    cmake --build "$before/build" -j2 --target tvcmelody >/dev/null
  fi
  before_args=(--tvcmelody-before "$before/build/tvcmelody/tvcmelody" --tvcmelody-before-rev "$rev")
fi
[ -n "${BENCH_TVCMELODY_ONLY:-}" ] && before_args+=(--tvcmelody-only)

wine_args=()
exe=$root/build-win/midi2tvc.exe
if [ ! -f "$exe" ]; then
  wine_args=(--wine-skip "no $exe")
elif ! command -v wine >/dev/null; then
  wine_args=(--wine-skip "wine is not installed")
else
  wine_args=(--wine-exe "$exe" --wine-prefix "$build/wine-prefix" --wine-version "$(wine --version)")
fi

exec "$python" "$here/bench.py" --build "$build" --build-type "${build_type:-none}" \
  --src "$root/src" --examples "$root/examples" \
  --runs "${BENCH_RUNS:-11}" --search-runs "${BENCH_SEARCH_RUNS:-3}" \
  --search-mib "${BENCH_SEARCH_MIB:-16}" "${wine_args[@]}" "${before_args[@]}"
