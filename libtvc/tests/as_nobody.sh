#!/bin/sh
# Runs a test binary as an ordinary user: as nobody when run as root (which ignores file
# rights), from a copy in a temporary directory that nobody may enter, whatever rights
# the build folder has. Usage: as_nobody.sh TEST-BINARY [ARGUMENTS...]
set -eu
binary=$1
shift
if [ "$(id -u)" != 0 ]; then
  exec "$binary" "$@"
fi
copy=$(mktemp -d)
trap 'rm -rf "$copy"' EXIT
cp "$binary" "$copy/test"
chmod 755 "$copy" "$copy/test"
setpriv --reuid=nobody --regid="$(id -g nobody)" --clear-groups "$copy/test" "$@"
