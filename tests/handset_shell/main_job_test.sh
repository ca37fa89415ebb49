#!/usr/bin/env bash
# The main job as a person runs it: the torch through its demonstration, a screenshot of the
# handset's screen, and quitting through a tap on "Back" with exit code 0 and the LED off.
set -uo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
out=$(mktemp -d "${TMPDIR:-/tmp}/zorvik-main-job.XXXXXX")
trap 'rm -rf "$out"' EXIT

fail() { echo "FAIL: $*"; cat "$out/log"; exit 1; }

# The wire's capture and the run's output stay in the build folder for the wire decoder's test.
capture=${ZORVIK_BUILD_DIR:-$ROOT/build}/main_job
rm -rf "$capture" && mkdir -p "$capture"

"$ROOT/handset/launch/main-job.sh" --screenshot "$out/screen.png" --trace "$out/trace.txt" \
  --vcd "$capture/wire.vcd" >"$out/log" 2>&1
rc=$?
cp "$out/log" "$capture/log"
[ "$rc" -eq 0 ] || fail "exit code $rc, not 0"
[ "$(identify -format '%wx%h' "$out/screen.png" 2>/dev/null)" = 480x800 ] ||
  fail "no 480 x 800 screenshot"
grep -q "LED on, code 159" "$out/log" || fail "the LED never lit at code 159"
# What the demonstration's last frame drew on the screen: the lens lit (near white), not dark.
lens=$(convert "$out/screen.png" -crop 20x20+234+230 +repage -colorspace gray -format '%[fx:mean]' info:)
awk -v m="$lens" 'BEGIN { exit !(m > 0.8) }' || fail "the screen does not show the light on ($lens)"
[ "$(grep -E '^LED ' "$out/log" | tail -n 1)" = "LED off" ] || fail "the LED was left on"
grep -q "Zorvik" "$out/trace.txt" || fail "no debug output in the trace"
# Exit code 0 counts only if it came from the tap on "Back", not from a program that ended early.
grep -q "ended before the run was over" "$out/log" && fail "the program ended by itself"
echo "main job: exit code 0, screenshot 480 x 800 lit, LED lit at 159 and off at the end"
