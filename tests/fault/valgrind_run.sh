#!/bin/sh
# valgrind VALGRIND PROGRAM CORPUS: converts a melody and a file cut inside a group
# under valgrind; fails on any memory error or leak, or on a wrong exit status.
set -u
VALGRIND=$1
PROGRAM=$(realpath "$2")
CORPUS=$(realpath "$3")
DIR=$(mktemp -d) || exit 2
trap 'rm -rf "$DIR"' EXIT
STATUS=0
run() { # FILE EXPECTED-EXIT-STATUS
  cp "$CORPUS/$1" "$DIR/song.mid"
  (cd "$DIR" && printf '\n' | "$VALGRIND" -q --error-exitcode=1 --leak-check=full \
    --errors-for-leak-kinds=all --show-leak-kinds=all "$PROGRAM" song.mid >out.txt 2>valgrind.txt)
  GOT=$?
  if [ "$GOT" -ne "$2" ] || [ -s "$DIR/valgrind.txt" ]; then
    echo "$1: exit status $GOT, expected $2"
    cat "$DIR/valgrind.txt"
    STATUS=1
  else
    echo "$1: clean under valgrind, exit status $GOT"
  fi
}
run varied_47.mid 0
run cut_inside_group.mid 100
exit $STATUS
