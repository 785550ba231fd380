#!/usr/bin/env bash
# Builds the five programs with the MinGW-w64 cross compiler, with the test-only Windows
# helpers, runs the end-to-end suites against the .exe files under Wine, with a check of
# each .exe itself, then unpacks the zip and runs each program from it on a clean Wine
# prefix. Run it from anywhere: bash scripts/test-windows.sh
#
# Needs g++-mingw-w64-i686, wine and wine32:i386 besides the native test tools
# (scripts/test.sh installs them all). Everything goes to build-win/: the cross build
# (the windows preset) with tests/win32/caller.exe, the Wine prefixes, and suite/, the
# native build of the test runners (the wine preset).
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

echo "== cross build: the five programs and the test helpers"
cmake --preset windows
cmake --build --preset windows -j"$jobs"

echo "== the end-to-end suites against the .exe files under Wine"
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
prefix=$unpacked/wine  # a clean prefix: nothing the suites left behind
stop_wine() { WINEPREFIX="$prefix" wineserver -k 2>/dev/null || true; }
trap 'stop_wine; rm -rf "$unpacked"' EXIT
name=$(sed -n 's/^set(CPACK_PACKAGE_FILE_NAME "\(.*\)")$/\1/p' "$win/CPackConfig.cmake")
(cd "$unpacked" && cmake -E tar xf "$win/$name.zip")
folder=$unpacked/$name
pages=()
for page in docs/*.md; do pages+=("${page%.md}.txt"); done
for f in midi2tvc.exe tvcmelody.exe tvcplay.exe tvccas.exe tvcsong.exe tvcsong.html README.txt "${pages[@]}" examples/ode.mid examples/ode.txt; do
  [ -f "$folder/$f" ] || { echo "test-windows: the zip lacks $f" >&2; exit 1; }
done
for f in README.txt "${pages[@]}"; do
  ! grep -q $'[^\r]$' "$folder/$f" || { echo "test-windows: $f has a line not ended by CR LF" >&2; exit 1; }
done
for exe in midi2tvc tvcmelody tvcplay tvccas tvcsong; do
  bash tests/win32/check_exe.sh "$folder/$exe.exe" >/dev/null
done
export WINEDEBUG=-all WINEARCH=win32 WINEDLLOVERRIDES="mscoree,mshtml=" WINEPREFIX=$prefix LC_ALL=C.UTF-8
wineboot -i >"$unpacked/wineboot.log" 2>&1 || { cat "$unpacked/wineboot.log" >&2; exit 1; }
# The whole way from the example melody: listing, sound and piano roll, .cas, tape.
cd "$folder/examples"
echo | wine ../midi2tvc.exe ode.mid >/dev/null
cmp tvcsound.txt ode.txt
wine ../tvcmelody.exe ode.mid </dev/null >/dev/null
wine ../tvcplay.exe tvcsound.txt </dev/null >/dev/null
wine ../tvccas.exe tvcsound.txt </dev/null >/dev/null
wine ../tvccas.exe tvcsound.txt tape.wav </dev/null >/dev/null
wine ../tvcsong.exe ode.mid </dev/null >/dev/null
# The same files as the native build's programs make of them.
native=$win/suite
mkdir "$unpacked/linux" && cp ode.mid tvcsound.txt "$unpacked/linux/"
(cd "$unpacked/linux" && "$native/tvcmelody/tvcmelody" ode.mid && "$native/tvcplay/tvcplay" tvcsound.txt &&
  "$native/tvccas/tvccas" tvcsound.txt && "$native/tvccas/tvccas" tvcsound.txt tape.wav &&
  "$native/tvcsong/tvcsong" ode.mid) </dev/null >/dev/null
for f in ode.melody.mid tvcsound.wav tvcsound.svg tvcsound.cas tape.wav ode.cas ode.tape.wav; do
  cmp "$f" "$unpacked/linux/$f"
done
echo "the zip's five programs, on a clean Wine prefix: ode.mid to examples/ode.txt, then the same melody file, WAV, SVG, .cas and tape WAV as on Linux, and tvcsong's .cas and tape WAV"
