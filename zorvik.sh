#!/usr/bin/env bash
# Zorvik on the simulated handset.
#   ./zorvik.sh                 set up the machine, build, and run the main job
#   ./zorvik.sh exec PROGRAM    run any built Win32 program inside the handset (see README)
#   ./zorvik.sh --help          options and exit codes
set -euo pipefail
ROOT=$(cd "$(dirname "$0")" && pwd)
source "$ROOT/handset/launch/common.sh"

if [ "${1:-}" = exec ]; then
  shift
  handset_exec "$@"
  exit $?
fi

# The main job reads its options before it sets up the machine and builds.
ZORVIK_SET_UP=1 exec "$ROOT/handset/launch/main-job.sh" "$@"
