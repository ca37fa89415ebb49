#!/usr/bin/env bash
# The front end's answers to what a newcomer types: usage and option errors come before any
# package check or build, with exit code 2; --help is ours; a program that does not exist is
# named, with exit code 127. Set-up and build are stand-ins on the PATH that only log their call.
set -uo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=${ZORVIK_BUILD_DIR:-$ROOT/build}
out=$(mktemp -d "${TMPDIR:-/tmp}/zorvik-front-end.XXXXXX")
trap 'rm -rf "$out"' EXIT

STANDIN_EXIT=99
mkdir -p "$out/bin"
for tool in dpkg-query apt-get sudo cmake ninja Xvfb; do
  printf '#!/bin/sh\necho %s >>"%s/calls"\nexit %d\n' "$tool" "$out" "$STANDIN_EXIT" \
    >"$out/bin/$tool"
  chmod +x "$out/bin/$tool"
done

# build: "none" is a build folder that does not exist (nothing may be set up or built), "real"
# the one under test (its programs and prefix exist). set-up: whether the set-up is reached.
# args (split at spaces) | build | exit code | set-up | what standard output and error must hold
cases=(
  "--help|none|0|no|usage: zorvik.sh \[--vcd FILE\]"
  "--help|none|0|no|^Exit codes: the program's own; 2 a usage or option error"
  "exec --help|none|0|no|^ +zorvik.sh exec \[--vcd FILE\]"
  "exec --landscape --help|none|0|no|the main job's debug output: .*/handset/trace.txt$"
  "--bogus|none|2|no|^zorvik.sh: unknown option --bogus$"
  "-x --help|none|2|no|^zorvik.sh: unknown option -x$"
  "exec --bogus Zorvik.exe|none|2|no|^zorvik.sh: unknown option --bogus$"
  "run|none|2|no|^zorvik.sh: unexpected argument run \(a program of your own runs with exec\)$"
  "--vcd|none|2|no|^zorvik.sh: --vcd needs a value$"
  "exec --trace|none|2|no|^zorvik.sh: --trace needs a value$"
  "--for soon|none|2|no|^zorvik.sh: --for needs a number of seconds, not 'soon'$"
  "--for 0|none|2|no|^zorvik.sh: --for 0 is shorter than the start-up demonstration \(about 3.8 s\); give at least 5$"
  "--for 4.99|none|2|no|--for 4.99 is shorter than the start-up demonstration"
  "--dpi high|none|2|no|^zorvik.sh: --dpi needs a number or none, not 'high'$"
  "exec --dpi high Zorvik.exe|none|2|no|^zorvik.sh: --dpi needs a number or none, not 'high'$"
  "exec|none|2|no|^zorvik.sh: exec needs a PROGRAM$"
  "exec --vcd w.vcd|none|2|no|^usage: zorvik.sh "
  "--for 5|none|$STANDIN_EXIT|yes|"
  "--trace - --dpi none --landscape|none|$STANDIN_EXIT|yes|"
  "exec Zorvik.exe|none|1|yes|"
  "exec nosuch.exe|real|127|no|^zorvik.sh: no program nosuch.exe: it is not built in .* nor one of Windows' own; name a file of yours by its path \(./nosuch.exe\)$"
  "exec --trace - ./nosuch.exe|real|127|no|^zorvik.sh: no program ./nosuch.exe: there is no file /.*/nosuch.exe$"
  "exec /nowhere/Zorvik.exe|real|127|no|^zorvik.sh: no program /nowhere/Zorvik.exe: there is no file /nowhere/Zorvik.exe$"
)

failures=0
for c in "${cases[@]}"; do
  IFS='|' read -r args build want_rc want_setup want_text <<<"$c"
  rm -f "$out/calls"
  dir=$out/no-build
  [ "$build" = real ] && dir=$BUILD
  PATH="$out/bin:$PATH" ZORVIK_BUILD_DIR=$dir DISPLAY= timeout 60 "$ROOT/zorvik.sh" $args \
    </dev/null >"$out/text" 2>&1
  rc=$?
  setup=no
  [ -s "$out/calls" ] && setup=yes
  problem=""
  [ "$rc" = "$want_rc" ] || problem+=" exit code $rc, not $want_rc;"
  [ "$setup" = "$want_setup" ] ||
    problem+=" set-up or build reached: $setup ($(tr '\n' ' ' <"$out/calls" 2>/dev/null)), not $want_setup;"
  if [ -n "$want_text" ] && ! grep -Eq -- "$want_text" "$out/text"; then
    problem+=" no line matching /$want_text/;"
  fi
  grep -q "ShellExecuteEx\|Usage: wine" "$out/text" && problem+=" Wine's own words;"
  if [ -n "$problem" ]; then
    echo "FAIL: zorvik.sh $args:$problem output:"
    sed 's/^/    /' "$out/text"
    failures=$((failures + 1))
  fi
done
[ "$failures" -eq 0 ] || exit 1
echo "front end: every case answered as expected"
