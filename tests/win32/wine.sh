#!/usr/bin/env bash
# Wine for the end-to-end suite: bash wine.sh start|stop WIN32_BUILD
#
# The prefixes live in the cross build: wine/ for the user running the tests and, when
# that is root, wine-nobody/ for the runs that drop root's rights (Wine runs only in a
# prefix of the user's own). "start" makes them ready, so that no run prints Wine's
# first-start messages, and fails loudly when Wine cannot run a program. In each, the
# network path \\tvctest\tmp leads to the temporary directory, where the tests' files are.
set -euo pipefail
action=$1
build=$(cd "$2" && pwd)
export WINEDEBUG=-all WINEARCH=win32 WINEDLLOVERRIDES="mscoree,mshtml="

fail() {
  echo "Wine cannot start: $*" >&2
  exit 1
}

# wine_as USER PREFIX COMMAND...: the command as USER ("" for the current one) in PREFIX.
wine_as() {
  local user=$1 prefix=$2
  shift 2
  if [ -n "$user" ]; then
    runuser -u "$user" -- env WINEDEBUG=-all WINEARCH=win32 WINEDLLOVERRIDES="mscoree,mshtml=" \
      WINEPREFIX="$prefix" "$@"
  else
    WINEPREFIX="$prefix" "$@"
  fi
}

start() {
  local user=$1 prefix=$2
  wine_as "$user" "$prefix" wineboot -i >"$prefix.log" 2>&1 || fail "wineboot -i failed for $prefix: $(cat "$prefix.log")"
  wine_as "$user" "$prefix" wineserver -w
  local out status=0
  out=$(wine_as "$user" "$prefix" wine cmd.exe /c exit 7 2>&1) || status=$?
  [ "$status" -eq 7 ] || fail "a program under Wine (${user:-$(id -un)}) ended with $status, not 7: $out"
  [ -z "$out" ] || fail "Wine (${user:-$(id -un)}) still prints: $out"
  wine_as "$user" "$prefix" mkdir -p "$prefix/dosdevices/unc/tvctest"
  wine_as "$user" "$prefix" ln -sfn "${TMPDIR:-/tmp}" "$prefix/dosdevices/unc/tvctest/tmp"
}

stop() { wine_as "$1" "$2" wineserver -k 2>/dev/null || true; }

command -v wine >/dev/null || fail "wine is not installed (apt-get install wine wine32:i386)"
users=("")
prefixes=("$build/wine")
if [ "$(id -u)" -eq 0 ]; then
  users+=(nobody)
  prefixes+=("$build/wine-nobody")
fi
for k in "${!users[@]}"; do
  case $action in
    start)
      mkdir -p "${prefixes[$k]}"
      if [ -n "${users[$k]}" ]; then
        chown "${users[$k]}:" "${prefixes[$k]}"
        runuser -u "${users[$k]}" -- test -r "$build/midi2tvc.exe" ||
          fail "${users[$k]} cannot read $build/midi2tvc.exe (every directory on the way needs o+x)"
      fi
      start "${users[$k]}" "${prefixes[$k]}"
      ;;
    stop) stop "${users[$k]}" "${prefixes[$k]}" ;;
    *) fail "unknown action $action" ;;
  esac
done
