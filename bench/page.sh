#!/usr/bin/env bash
# tvcsong.html's benchmark, in one command: bench/page.sh
# Builds tvcsong and the page in build-dev/ (the dev preset; the page's driver comes from
# npm ci in web/tests, as scripts/test.sh runs it) and prints the figures of bench/page.mjs:
# a 4-minute pop song the whole way in headless Chromium and natively, and how soon the
# page answers after opening. It never fails on a figure.
#   BENCH_RUNS=7  timed runs of each
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-dev
[ -d "$root/web/tests/node_modules/puppeteer-core" ] || (cd "$root/web/tests" && npm ci --no-audit --no-fund --loglevel=error)
(cd "$root" && cmake --preset dev >/dev/null && cmake --build --preset dev -j2 --target tvcsong tvcsong_page >/dev/null)
exec node "$root/bench/page.mjs" --page "$build/web-page/tvcsong.html" --tvcsong "$build/tvcsong/tvcsong" \
  --python /usr/bin/python3 --midi-tool "$root/tvcmelody/tests/midi_tool.py" --runs "${BENCH_RUNS:-7}"
