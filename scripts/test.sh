#!/usr/bin/env bash
# Installs what the tests need (when it is missing), builds everything and runs every test.
# Run it from anywhere: bash scripts/test.sh
#   JOBS=n          parallel jobs (default: the number of processors)
#   FUZZ_SECONDS=n  seconds of fuzzing per fuzz target (default 20)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

packages=(cmake g++ make libgtest-dev libgmock-dev libbenchmark-dev python3 python3-mido python3-numpy util-linux
          abcmidi valgrind strace clang libclang-rt-14-dev g++-mingw-w64-i686 wine wine32:i386 mame
          emscripten nodejs chromium firefox-esr)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# npm comes with some builds of nodejs (NodeSource's), and as a package of its own with Debian's.
command -v npm >/dev/null || missing+=(npm)
if [ ${#missing[@]} -gt 0 ]; then
  echo "== installing: ${missing[*]}"
  sudo_cmd=""
  [ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
  $sudo_cmd dpkg --add-architecture i386
  $sudo_cmd apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -q "${missing[@]}"
fi

export JOBS=${JOBS:-$(nproc 2>/dev/null || echo 2)}
echo "== the page's test driver (puppeteer-core, from npm)"
(cd web/tests && npm ci --no-audit --no-fund --loglevel=error)

echo "== build and test (Linux)"
cmake --preset dev
cmake --build --preset dev -j"$JOBS"
ctest --preset dev -j"$JOBS"

echo "== the five Windows programs under Wine"
bash scripts/test-windows.sh

echo "== fuzzing, the whole suite under AddressSanitizer and UndefinedBehaviorSanitizer, valgrind"
bash scripts/test-extra.sh "${FUZZ_SECONDS:-20}"

echo "== every test passed"
