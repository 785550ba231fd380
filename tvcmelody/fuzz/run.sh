#!/usr/bin/env bash
# Fuzzes tvcmelody's MIDI reader and conversion: fuzz/run.sh [SECONDS] (default 60).
# Builds with clang in build-fuzz-tvcmelody/ beside the sources, starts from the seed
# corpus in fuzz/corpus/ and keeps what it finds in build-fuzz-tvcmelody/corpus/. Exits non-zero on a crash.
set -euo pipefail
seconds=${1:-60}
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)
build="$top/build-fuzz-tvcmelody"
CC=clang CXX=clang++ cmake -S "$top" -B "$build" -DTVC_TESTS=OFF -DTVCMELODY_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target tvcmelody_fuzz -j"$(nproc)" >/dev/null
mkdir -p "$build/corpus"
"$build/tvcmelody/fuzz/tvcmelody_fuzz" -max_total_time="$seconds" -max_len=4096 -timeout=10 -rss_limit_mb=2048 \
  -print_final_stats=1 "$build/corpus" "$here/corpus"
