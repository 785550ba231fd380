#!/usr/bin/env bash
# midi2tvc.exe as a plain Windows machine needs it: bash check_exe.sh midi2tvc.exe
# A 32-bit console program that imports system DLLs only (linked statically), and a
# fixed image (no ASLR flag, no relocations), so that it runs at its link-time
# addresses and the report's values are those addr2line reads.
set -euo pipefail
exe=$1
headers=$(i686-w64-mingw32-objdump -p "$exe")
status=0
fault() {
  echo "$exe: $*" >&2
  status=1
}

grep -q '^Magic[[:space:]]*010b' <<<"$headers" || fault "not PE32"
grep -q '^Subsystem[[:space:]]*00000003' <<<"$headers" || fault "not a console program"
grep -q '^ImageBase[[:space:]]*00400000' <<<"$headers" || fault "image base is not 0x00400000"
dll=$(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$headers" | tr 'A-Z' 'a-z' | sort -u)
extra=$(grep -v -x -e kernel32.dll -e msvcrt.dll <<<"$dll" || true)
[ -z "$extra" ] || fault "imports DLLs that are not part of Windows: $extra"
characteristics=$(sed -n 's/^DllCharacteristics[[:space:]]*//p' <<<"$headers")
(( (16#$characteristics & 0x40) == 0 )) || fault "built for ASLR (DllCharacteristics $characteristics)"
! i686-w64-mingw32-objdump -h "$exe" | grep -q '\.reloc' || fault "has a relocation section"
[ "$status" -eq 0 ] && echo "$exe: PE32 console program, imports: $(echo $dll), fixed at 0x00400000"
exit "$status"
