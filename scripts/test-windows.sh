#!/usr/bin/env bash
# Builds midi2tvc.exe with the MinGW-w64 cross compiler, with the test-only Windows
# helpers, and runs the end-to-end suite against the exe under Wine, with a check of
# the exe itself. Run it from anywhere: bash scripts/test-windows.sh
#
# Needs g++-mingw-w64-i686, wine and wine32:i386 besides the native test tools
# (scripts/test.sh installs them all). Everything goes to build-win/: the cross build
# (the windows preset) with tests/win32/caller.exe, the Wine prefixes, and suite/, the
# native build of the test runner (the wine preset).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
win=$top/build-win
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}

for tool in i686-w64-mingw32-g++ i686-w64-mingw32-objdump wine; do
  command -v "$tool" >/dev/null || {
    echo "test-windows: $tool is missing (apt-get install g++-mingw-w64-i686 wine wine32:i386)" >&2
    exit 1
  }
done

echo "== cross build: midi2tvc.exe and the test helpers"
cmake --preset windows
cmake --build --preset windows -j"$jobs"

echo "== the end-to-end suite against midi2tvc.exe under Wine"
cmake --preset wine
cmake --build --preset wine -j"$jobs"
ctest --preset wine -j"$jobs"

echo "== the zip for Windows users, unpacked and run"
[ -f "$win/CPackConfig.cmake" ] || {
  echo "test-windows: no package target: the top-level CMakeLists.txt must include cmake/packaging.cmake" >&2
  exit 1
}
cmake --build --preset windows -j"$jobs" --target package
unpacked=$(mktemp -d)
trap 'rm -rf "$unpacked"' EXIT
name=$(sed -n 's/^set(CPACK_PACKAGE_FILE_NAME "\(.*\)")$/\1/p' "$win/CPackConfig.cmake")
(cd "$unpacked" && cmake -E tar xf "$win/$name.zip")
folder=$unpacked/$name
for f in midi2tvc.exe README.md examples/ode.mid examples/ode.txt; do
  [ -f "$folder/$f" ] || { echo "test-windows: the zip lacks $f" >&2; exit 1; }
done
(cd "$folder/examples" && echo | WINEDEBUG=-all WINEPREFIX="$win/wine" wine ../midi2tvc.exe ode.mid >/dev/null)
cmp "$folder/examples/tvcsound.txt" "$folder/examples/ode.txt"
echo "the zip's midi2tvc.exe converts its example to examples/ode.txt"
