#!/usr/bin/env bash
# One performance report: every benchmark on the handset, each figure against its physical
# minimum or ideal, with the date and the machine.   bench/report.sh [OUTFILE]
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
source "$ROOT/handset/launch/common.sh"
setup_machine
build_all
out=${1:-$ROOT/out/performance.txt}
mkdir -p "$(dirname "$out")"
{
  echo "Zorvik performance report, $(date -u '+%Y-%m-%d %H:%M UTC')"
  echo "machine: $(nproc) cores, $(awk '/MemTotal/ {printf "%.0f GiB", $2/1048576}' /proc/meminfo)," \
    "$(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//'), load $(cut -d' ' -f1-3 /proc/loadavg)"
  echo "Wine $($WINE64 --version 2>/dev/null || echo '?'), mingw-w64 $(x86_64-w64-mingw32-g++-posix -dumpversion)"
  for bench in flash_bench.exe wire_probe.exe scene_bench.exe dial_bench.exe program_bench.exe pause_bench.exe; do
    echo
    echo "[load $(cut -d' ' -f1-3 /proc/loadavg)]"
    "$ROOT/zorvik.sh" exec "$bench" 2>/dev/null | grep -v -E '^[+-](Enable|SetFlash)' || echo "$bench failed"
  done
} | tee "$out"
say "report written to $out"
