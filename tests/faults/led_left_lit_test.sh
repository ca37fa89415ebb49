#!/usr/bin/env bash
# The handset says so when the LED stays lit after the program that lit it has ended, and only
# then.
set -uo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
source "$ROOT/tests/support/host_retry.sh"
WARNING="handset: LED left lit after the program ended"

fail() { echo "FAIL: $*"; echo "$out"; exit 1; }

for attempt in $(seq 1 "$HOST_RETRY_ATTEMPTS"); do
  out=$("$ROOT/zorvik.sh" exec fault_matrix_test.exe --leave-lit 2>&1)
  grep -qF "$WARNING" <<<"$out" && break
  # A stall that cut the switch-on may have left the LED dark.
  host_disturbed <(echo "$out") && [ "$attempt" -lt "$HOST_RETRY_ATTEMPTS" ] ||
    fail "no warning for a program that ended with the LED lit"
done
out=$("$ROOT/zorvik.sh" exec fault_matrix_test.exe --leave-off 2>&1)
grep -qF "$WARNING" <<<"$out" && fail "a warning for a program that switched the LED off"
# A capture too small for the run misses the switch-off at its end; the chip saw it.
out=$(ZORVIK_WIRE_CAPACITY=181 "$ROOT/zorvik.sh" exec fault_matrix_test.exe --leave-off 2>&1)
grep -qF "$WARNING" <<<"$out" && fail "a warning from a capture that missed the switch-off"
echo "handset: warns of an LED left lit, and only then"
