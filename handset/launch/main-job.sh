#!/usr/bin/env bash
# The main job on the handset: the flash demonstration, with the wire capture kept.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
source "$ROOT/handset/launch/common.sh"
mkdir -p "$ROOT/out"
vcd=$ROOT/out/flash-demo.vcd
handset_exec --vcd "$vcd" flashdemo.exe "$@"
say "zorvik: wire capture of GPIO 159 written to $vcd"
