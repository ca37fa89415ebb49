#!/usr/bin/env bash
# The handset says so when the LED stays lit after the program that lit it has ended, and only
# then.
set -uo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
WARNING="handset: LED left lit after the program ended"

fail() { echo "FAIL: $*"; echo "$out"; exit 1; }

out=$("$ROOT/zorvik.sh" exec fault_matrix_test.exe --leave-lit 2>&1)
grep -qF "$WARNING" <<<"$out" || fail "no warning for a program that ended with the LED lit"
out=$("$ROOT/zorvik.sh" exec fault_matrix_test.exe --leave-off 2>&1)
grep -qF "$WARNING" <<<"$out" && fail "a warning for a program that switched the LED off"
echo "handset: warns of an LED left lit, and only then"
