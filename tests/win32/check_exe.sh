#!/usr/bin/env bash
# An .exe as a plain Windows machine needs it: bash check_exe.sh [--fixed-base] PROGRAM.exe
# A 32-bit console program that imports only DLLs every Windows has (the MinGW runtime
# linked in statically). With --fixed-base, as midi2tvc.exe is: a fixed image (no ASLR
# flag, no relocations), so that it runs at its link-time addresses and the values of
# its run-time error report are those addr2line reads.
set -euo pipefail
fixed=no
if [ "$1" = --fixed-base ]; then
  fixed=yes
  shift
fi
exe=$1
headers=$(i686-w64-mingw32-objdump -p "$exe")
status=0
fault() {
  echo "$exe: $*" >&2
  status=1
}

grep -q '^Magic[[:space:]]*010b' <<<"$headers" || fault "not PE32"
grep -q '^Subsystem[[:space:]]*00000003' <<<"$headers" || fault "not a console program"
dll=$(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$headers" | tr 'A-Z' 'a-z' | sort -u)
# Part of every Windows since XP; libgcc_s_dw2-1.dll, libstdc++-6.dll and
# libwinpthread-1.dll are not.
system_dlls=(kernel32.dll msvcrt.dll shell32.dll user32.dll advapi32.dll)
extra=$(grep -v -x "${system_dlls[@]/#/-e}" <<<"$dll" || true)
[ -z "$extra" ] || fault "imports DLLs that are not part of Windows: $(echo $extra)"
placed=""
if [ "$fixed" = yes ]; then
  grep -q '^ImageBase[[:space:]]*00400000' <<<"$headers" || fault "image base is not 0x00400000"
  characteristics=$(sed -n 's/^DllCharacteristics[[:space:]]*//p' <<<"$headers")
  (( (16#$characteristics & 0x40) == 0 )) || fault "built for ASLR (DllCharacteristics $characteristics)"
  ! i686-w64-mingw32-objdump -h "$exe" | grep -q '\.reloc' || fault "has a relocation section"
  placed=", fixed at 0x00400000"
fi
[ "$status" -eq 0 ] && echo "$exe: PE32 console program, imports: $(echo $dll)$placed"
exit "$status"
