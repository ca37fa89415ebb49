#!/usr/bin/env bash
# The main job as a person runs it: the torch through its demonstration, a screenshot of the
# handset's screen, and quitting through a tap on "Back" with exit code 0 and the LED off.
set -uo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
source "$ROOT/tests/support/host_retry.sh"
out=$(mktemp -d "${TMPDIR:-/tmp}/zorvik-main-job.XXXXXX")
trap 'rm -rf "$out"' EXIT

# The wire's capture and the run's output stay in the build folder for the wire decoder's test.
capture=${ZORVIK_BUILD_DIR:-$ROOT/build}/main_job

# One run of the job; prints what went wrong, nothing when all is well.
run_job() {
  rm -rf "$capture" && mkdir -p "$capture"
  "$ROOT/handset/launch/main-job.sh" --screenshot "$out/screen.png" --trace "$out/trace.txt" \
    --vcd "$capture/wire.vcd" >"$out/log" 2>&1
  local rc=$?
  cp "$out/log" "$capture/log"
  [ "$rc" -eq 0 ] || { echo "exit code $rc, not 0"; return; }
  [ "$(identify -format '%wx%h' "$out/screen.png" 2>/dev/null)" = 480x800 ] ||
    { echo "no 480 x 800 screenshot"; return; }
  grep -q "LED on, code 159" "$out/log" || { echo "the LED never lit at code 159"; return; }
  # What the demonstration's last frame drew on the screen: the lens lit (near white), not dark.
  local lens
  lens=$(convert "$out/screen.png" -crop 20x20+234+230 +repage -colorspace gray \
    -format '%[fx:mean]' info:)
  awk -v m="$lens" 'BEGIN { exit !(m > 0.8) }' ||
    { echo "the screen does not show the light on ($lens)"; return; }
  [ "$(grep -E '^LED ' "$out/log" | tail -n 1)" = "LED off" ] || { echo "the LED was left on"; return; }
  grep -q "Zorvik" "$out/trace.txt" || { echo "no debug output in the trace"; return; }
  # Exit code 0 counts only if it came from the tap on "Back", not from a program that ended early.
  grep -q "ended before the run was over" "$out/log" && echo "the program ended by itself"
}

for attempt in $(seq 1 "$HOST_RETRY_ATTEMPTS"); do
  problem=$(run_job)
  [ -z "$problem" ] && break
  host_disturbed "$out/log" && [ "$attempt" -lt "$HOST_RETRY_ATTEMPTS" ] || {
    echo "FAIL: $problem"
    cat "$out/log"
    exit 1
  }
  echo "host stall: run $attempt failed ($problem) while the host disturbed the wire; again:"
  grep -E '^wire: ' "$out/log"
done
echo "main job: exit code 0, screenshot 480 x 800 lit, LED lit at 159 and off at the end"
