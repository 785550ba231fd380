#!/usr/bin/env bash
# Fuzzes tvcmelody: its MIDI reader and its whole run, SECONDS each (default 20):
# tvcmelody/fuzz/run.sh [SECONDS]. The build, the seeds and the findings are those of
# fuzz/run.sh, which fuzzes every reader and writer.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
exec bash "$here/../../fuzz/run.sh" "${1:-20}" fuzz_tvcmelody_smf fuzz_tvcmelody_run
