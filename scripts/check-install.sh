#!/usr/bin/env bash
# check-install.sh CMAKE BUILD SOURCE: installs the build into a temporary prefix and
# runs the installed programs there: midi2tvc converts the example to its listing,
# tvcplay and tvccas take that listing, tvcmelody reads the example, tvcsong takes it the
# whole way to a .cas; the README and the pages of docs/ are in the documentation folder,
# and tvcsong.html, when the build made it, in share/midi2tvc/.
set -euo pipefail
cmake=$1 build=$2 source=$3
examples=$source/examples
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
"$cmake" --install "$build" --prefix "$prefix" >/dev/null
fail() { echo "check-install: $*" >&2; exit 1; }
for program in midi2tvc tvcmelody tvcplay tvccas tvcsong; do
  [ -x "$prefix/bin/$program" ] || fail "bin/$program is not installed"
done
doc=$prefix/share/doc/midi2tvc
cmp -s "$doc/README.md" "$source/README.md" || fail "share/doc/midi2tvc/README.md is not installed"
if [ -d "$source/docs" ]; then
  (cd "$source/docs" && find . -type f) | while read -r page; do
    cmp -s "$doc/docs/$page" "$source/docs/$page" || fail "share/doc/midi2tvc/docs/$page is not installed"
  done
fi
# The page, when the build made it (TVC_WEB).
if [ -f "$build/web-page/tvcsong.html" ]; then
  cmp -s "$prefix/share/midi2tvc/tvcsong.html" "$build/web-page/tvcsong.html" || fail "share/midi2tvc/tvcsong.html is not installed"
fi
work=$prefix/work
mkdir "$work"
cp "$examples/ode.mid" "$work/"
(cd "$work" && printf '\n' | "$prefix/bin/midi2tvc" ode.mid >/dev/null) || fail "the installed midi2tvc failed"
cmp "$work/tvcsound.txt" "$examples/ode.txt" || fail "the installed midi2tvc wrote another listing"
(cd "$work" && "$prefix/bin/tvcplay" tvcsound.txt ode.wav --svg ode.svg >/dev/null) || fail "the installed tvcplay failed"
(cd "$work" && "$prefix/bin/tvccas" tvcsound.txt ode.cas >/dev/null) || fail "the installed tvccas failed"
(cd "$work" && "$prefix/bin/tvcmelody" ode.mid melody.mid >/dev/null) || fail "the installed tvcmelody failed"
(cd "$work" && "$prefix/bin/tvcsong" --cas song.cas ode.mid >/dev/null) || fail "the installed tvcsong failed"
for f in ode.wav ode.svg ode.cas melody.mid song.cas; do [ -s "$work/$f" ] || fail "$f was not written"; done
echo "the installed programs run from $prefix"
