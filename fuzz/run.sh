#!/usr/bin/env bash
# fuzz/run.sh [SECONDS] [TARGET...]: builds the fuzz targets (the fuzz preset: clang,
# libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer, -fno-sanitize-recover=all)
# and runs each for SECONDS (20 when not given) from its seeds; the TARGETs only, when
# named (fuzz_midi2tvc, fuzz_listing, fuzz_tvccas, fuzz_tvcplay, fuzz_tvcmelody_run,
# fuzz_tvcmelody_smf). Exits non-zero on any finding; the input that broke a check is
# left in build-fuzz/artifacts/TARGET/. What fuzzing adds to the seeds stays in
# build-fuzz/corpus/TARGET/ for the next run.
set -euo pipefail
SECONDS_TO_RUN=${1:-20}
shift || true
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$ROOT"
BUILD=$ROOT/build-fuzz
JOBS=${JOBS:-2}

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j"$JOBS"

wanted() {
  [ $# -eq 0 ] && return 0
  local name
  for name in "${WANTED[@]}"; do [ "$name" = "$1" ] && return 0; done
  return 1
}
WANTED=("$@")
FOUND=()
RAN=0
while read -r NAME MAX_LEN SEEDS; do
  [ -n "$NAME" ] || continue
  if [ ${#WANTED[@]} -gt 0 ] && ! wanted "$NAME"; then continue; fi
  RAN=$((RAN + 1))
  mkdir -p "$BUILD/corpus/$NAME" "$BUILD/artifacts/$NAME"
  rm -f "$BUILD/artifacts/$NAME"/*
  echo "== $NAME for $SECONDS_TO_RUN seconds"
  STATUS=0
  # shellcheck disable=SC2086 # the seeds are a list of paths without blanks
  "$BUILD/fuzzers/$NAME" -max_total_time="$SECONDS_TO_RUN" -timeout=10 -rss_limit_mb=2048 -max_len="$MAX_LEN" \
    -print_final_stats=1 -artifact_prefix="$BUILD/artifacts/$NAME/" "$BUILD/corpus/$NAME" $SEEDS \
    > "$BUILD/$NAME.log" 2>&1 || STATUS=$?
  grep -E '^stat::number_of_executed_units|^Done' "$BUILD/$NAME.log" || true
  if [ "$STATUS" -ne 0 ] || [ -n "$(ls -A "$BUILD/artifacts/$NAME")" ]; then
    tail -40 "$BUILD/$NAME.log" >&2
    FOUND+=("$NAME")
  fi
done < "$BUILD/fuzzers/targets.txt"

[ "$RAN" -gt 0 ] || { echo "fuzz: no such target: $*" >&2; exit 2; }
if [ ${#FOUND[@]} -gt 0 ]; then
  echo "fuzz: a finding in ${FOUND[*]}; keep each as a fixture in the target's seeds or in fuzz/regress" >&2
  exit 1
fi
echo "fuzz: no finding in $SECONDS_TO_RUN seconds per target ($RAN targets)"
