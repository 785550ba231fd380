#!/usr/bin/env bash
# Whole songs on the emulated TVC, their timing figures: bench/songs.sh
# Builds tvcmelody, midi2tvc, tvccas and the figures' helper in build-bench/ and runs the
# study songs of ../shared/corpora through them and ../shared/tvcemu (MAME). It never
# fails on a figure.
#   BENCH_SHARED=DIR   the shared folder (default: ../shared beside the source)
#   BENCH_JOBS=2       emulators at a time
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=$root/build-bench
shared=${BENCH_SHARED:-$(cd "$root/.." && pwd)/shared}
[ -x "$shared/tvcemu/run.sh" ] || { echo "songs: no emulated TVC in $shared/tvcemu (set BENCH_SHARED)" >&2; exit 2; }
command -v mame >/dev/null || [ -x /usr/games/mame ] || { echo "songs: MAME is missing: apt-get install -y mame" >&2; exit 2; }
(cd "$root" && cmake --preset bench >/dev/null &&
  cmake --build --preset bench -j2 --target tvcmelody midi2tvc tvccas bench_song_figures bench_inputs >/dev/null)
exec /usr/bin/python3 "$here/songs.py" --build "$build" --shared "$shared" --jobs "${BENCH_JOBS:-2}"
