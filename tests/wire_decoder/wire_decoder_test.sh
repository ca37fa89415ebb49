#!/usr/bin/env bash
# The sigrok decoder of the LED chip's wire (handset/sigrok) against the chip model.
#   wire_decoder_test.sh table     hand-written wires: decoder and chip model agree with the table
#   wire_decoder_test.sh main-job  the main job's capture: on at 159, then off, as the handset saw it
set -uo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=${ZORVIK_BUILD_DIR:-$ROOT/build}
export SIGROKDECODE_DIR=$ROOT/handset/sigrok
out=$(mktemp -d "${TMPDIR:-/tmp}/zorvik-wire-decoder.XXXXXX")
trap 'rm -rf "$out"' EXIT

fail() { echo "FAIL: $*"; exit 1; }

# The decoder's LED changes and violations, one a line, in the words vcd_chip uses.
decoded() { # FILE CHANNEL
  timeout 120 sigrok-cli -i "$1" -P "zorvik_wire:line=$2" -A zorvik_wire=led:violations \
    2>"$out/stderr" |
    sed -e 's/^zorvik_wire-1: //' \
      -e 's/^Short low pulse:.*/short-low/' \
      -e 's/^Long gap inside a burst:.*/long-gap/' \
      -e 's/^Data out of range: \([0-9]*\) .*/bad-data \1/' \
      -e 's/^Unknown register: \([0-9]*\).*/bad-register \1/'
  local rc=${PIPESTATUS[0]}
  [ "$rc" -eq 0 ] && [ ! -s "$out/stderr" ] ||
    fail "sigrok-cli on $1 (exit code $rc): $(cat "$out/stderr")"
}

# A wire from a list of steps (times in µs): lT low for T, hT high for T, tN N pulses of 2.5 µs
# low and 2.5 µs high, pN the same followed by a 510 µs hold (p0: the hold alone). The capture
# ends 1 ms after the last step.
wire_vcd() { # UNIT_NS STEPS
  awk -v unit="$1" '
    function level(l, ns) {
      if (!started) { printf "#0\n$dumpvars\n%d!\n$end\n", l; cur = l; started = 1 }
      else if (l != cur) { printf "#%d\n%d!\n", int(t / unit), l; cur = l }
      t += ns
    }
    function pulses(n,   i) { for (i = 0; i < n; i++) { level(0, 2500); level(1, 2500) } }
    {
      printf "$timescale %d ns $end\n$scope module test $end\n$var wire 1 ! line $end\n", unit
      printf "$upscope $end\n$enddefinitions $end\n"
      for (i = 1; i <= NF; i++) {
        kind = substr($i, 1, 1); ns = int(substr($i, 2) * 1000 + 0.5)
        if (kind == "l") level(0, ns)
        else if (kind == "h") level(1, ns)
        else {
          if (!started) level(1, 0)
          pulses(ns / 1000)
          if (kind == "p") level(1, 510000)
        }
      }
      printf "#%d\n", int((t + 1000000) / unit)
    }' <<<"$2"
}

ON="p20 p15 p17 p15 p19 p4" # the switch-on
table() {
  # name | VCD unit in ns | wire | LED changes and violations, as the chip model reports them
  local cases="
clean switch-on at 159, then off|100|l1000 $ON p20 p6 p17 p1 l1000|LED on, code 1; LED on, code 145; LED on, code 159; LED off
the same sampled at 1 MHz|1000|l1000 $ON p20 p6 p17 p1 l1000|LED on, code 1; LED on, code 145; LED on, code 159; LED off
low pulse of 1.9 us inside a burst|100|l1000 $ON p20 t2 l1.9 h2.5 t3 h510 p17 p1 l1000|LED on, code 1; short-low; LED on, code 145; LED on, code 159; LED off
low pulse of exactly 2 us|100|l1000 $ON p20 t2 l2 h2.5 t3 h510 p17 p1 l1000|LED on, code 1; LED on, code 145; LED on, code 159; LED off
short first low after an idle-high start|100|h1000 l1.5 h2.5 t19 h510 p15 p17 p15 p19 p4 l1000|short-low; LED on, code 1; LED off
gap of 150 us after the first pulse of the switch-on|100|l1000 t1 h147.5 t19 h510 p15 p17 p15 p19 p4 l1000|long-gap; LED on, code 1; LED off
gap of exactly 100 us|100|l1000 t1 h97.5 t19 h510 p15 p17 p15 p19 p4 l1000|LED on, code 1; LED off
gap of 100.1 us|100|l1000 t1 h97.6 t19 h510 p15 p17 p15 p19 p4 l1000|long-gap; LED on, code 1; LED off
data 17 for register 17 is out of range|100|l1000 p20 p15 p17 p17 p19 p4 l1000|bad-data 17; LED on, code 0; LED off
empty data train of code 0xF0 leaves the chip out of step|100|l1000 $ON p20 p0 p17 p16 p20 p6 p17 p1 l1000|LED on, code 1; bad-data 17; LED off
register 40 is unknown|100|l1000 p40 p3 l1000|bad-register 40
hold of exactly 500 us latches|100|l1000 t19 h497.5 p4|LED on, code 0
hold of 499.9 us does not latch, but is a gap|100|l1000 t19 h497.4 p4|long-gap
low of exactly 500 us keeps the chip up|100|l1000 $ON l500 h510|LED on, code 1
low of 500.1 us shuts it down|100|l1000 $ON l500.1 h510|LED on, code 1; LED off"
  local name unit steps want n=0 files=()
  while IFS='|' read -r name unit steps want; do
    [ -n "$name" ] || continue
    n=$((n + 1))
    wire_vcd "$unit" "$steps" >"$out/$n.vcd"
    printf '%s\n' "$name" >"$out/$n.name"
    printf '%s\n' "$want" >"$out/$n.want"
    files+=("$out/$n.vcd")
  done <<<"$cases"

  # The chip model on every wire at once (one start of the handset).
  local win=()
  for f in "${files[@]}"; do win+=("Z:${f//\//\\}"); done
  "$ROOT/zorvik.sh" exec vcd_chip.exe "${win[@]}" >"$out/model" 2>"$out/model.err" ||
    fail "vcd_chip: $(cat "$out/model.err")"

  local bad=0 i got model
  for ((i = 1; i <= n; i++)); do
    want=$(cat "$out/$i.want")
    got=$(decoded "$out/$i.vcd" line | paste -sd ';' | sed 's/;/; /g')
    model=$(tr -d '\r' <"$out/model" | awk -v i="$i" '/^file: / { k++; next } k == i' |
      paste -sd ';' | sed 's/;/; /g')
    if [ "$got" != "$want" ] || [ "$model" != "$want" ]; then
      printf 'FAIL: %s\n  table:   %s\n  decoder: %s\n  model:   %s\n' \
        "$(cat "$out/$i.name")" "$want" "$got" "$model"
      bad=1
    fi
  done
  [ "$bad" -eq 0 ] || exit 1

  # A capture saved by sigrok itself (.sr, as from a logic analyser) decodes the same.
  sigrok-cli -i "$out/1.vcd" -o "$out/1.sr" 2>/dev/null || fail "cannot convert a VCD to .sr"
  got=$(decoded "$out/1.sr" line | paste -sd ';' | sed 's/;/; /g')
  [ "$got" = "$(cat "$out/1.want")" ] || fail "the .sr capture decodes as: $got"

  # Too few samples to see a 2 µs pulse: refused, not miscounted.
  wire_vcd 2000 "l1000 $ON" >"$out/slow.vcd"
  sigrok-cli -i "$out/slow.vcd" -P zorvik_wire:line=line >"$out/slow" 2>&1
  grep -q "too low for 2 µs pulses" "$out/slow" || fail "a capture sampled at 500 kHz was not refused"
  echo "wire decoder: $n wires decoded as the chip model decodes them, a .sr capture too," \
    "and 500 kHz refused"
}

main_job() {
  local capture=$BUILD/main_job
  [ -f "$capture/wire.vcd" ] && [ -f "$capture/log" ] ||
    fail "no capture of the main job in $capture (main_job_test writes it)"
  decoded "$capture/wire.vcd" gpio159 >"$out/decoded"
  grep -qx "LED on, code 159" "$out/decoded" || fail "the decoder never saw the LED lit at 159"
  [ "$(grep '^LED ' "$out/decoded" | tail -n 1)" = "LED off" ] ||
    fail "the decoder did not see the LED switched off at the end"
  # The same LED changes as the handset's chip model reported live, and the same violations.
  grep '^LED ' "$capture/log" >"$out/handset"
  grep '^LED ' "$out/decoded" >"$out/decoder"
  diff "$out/handset" "$out/decoder" >"$out/diff" ||
    fail "LED changes differ, handset (<) and decoder (>): $(cat "$out/diff")"
  local want got
  want=$(sed -n 's/^wire: .*requests.* \([0-9][0-9]*\) violations\{0,1\}\b.*/\1/p' "$capture/log" |
    head -n 1)
  got=$(grep -vc '^LED ' "$out/decoded")
  [ -n "$want" ] || fail "no violation count from the handset in $capture/log"
  [ "$got" = "$want" ] || fail "$got violations decoded, the handset's chip model counted $want"
  echo "wire decoder on the main job: $(paste -sd ';' "$out/decoder" | sed 's/;/; /g');" \
    "$got violation(s), as the handset's chip model saw them"
}

case "${1:-}" in
  table) table ;;
  main-job) main_job ;;
  *) echo "usage: $0 table|main-job" >&2; exit 2 ;;
esac
