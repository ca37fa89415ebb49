#!/usr/bin/env bash
# The main job: Zorvik.exe on the handset, in a window on a person's desktop, or on an X screen
# of its own when there is none.
#   main-job.sh [--vcd FILE] [--trace FILE|-] [--screenshot FILE] [--for SECONDS] [--landscape]
#               [--dpi N|none]
# Without a desktop, or with --for or --screenshot, it runs that long (6 s by default: the
# start-up demonstration and a little more), takes the screenshot of the handset's screen and
# quits the program with a tap on its "Back" soft key. On a desktop it otherwise runs until the
# person taps "Back". The exit code is the program's; 2 for a usage error, found before anything
# is set up. The debug output goes to a file unless --trace - asks for standard error. With
# ZORVIK_SET_UP=1 (as zorvik.sh runs it) it sets up the machine and builds once the options are
# sound.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
source "$ROOT/handset/launch/common.sh"

DEFAULT_SECONDS=6
QUIT_WAIT_SECONDS=15

screenshot="" seconds="" trace=$DEFAULT_TRACE pass=()
while [ $# -gt 0 ]; do
  case "$1" in
    --vcd|--trace|--dpi|--screenshot|--for)
      [ $# -ge 2 ] || { usage_error "$1 needs a value"; exit "$EXIT_USAGE"; }
      case "$1" in
        --screenshot) screenshot=$(realpath -m "$2") ;;
        --for) seconds=$2 ;;
        --trace) trace=$2 ;;
        *) pass+=("$1" "$2") ;;
      esac
      shift 2 ;;
    --landscape) pass+=("$1"); shift ;;
    -h|--help) zorvik_help; exit 0 ;;
    -*) usage_error "unknown option $1"; exit "$EXIT_USAGE" ;;
    *) usage_error "unexpected argument $1 (a program of your own runs with exec)"
       exit "$EXIT_USAGE" ;;
  esac
done
if [ -n "$seconds" ]; then
  if ! [[ "$seconds" =~ ^[0-9]+([.][0-9]+)?$ ]]; then
    usage_error "--for needs a number of seconds, not '$seconds'"
    exit "$EXIT_USAGE"
  fi
  # Shorter, the tap on "Back" can come before the soft key exists, and the run would not show
  # what it is for: the demonstration's end, the LED lit, the screen in its final state.
  if awk -v s="$seconds" -v m="$MIN_RUN_SECONDS" 'BEGIN { exit !(s < m) }'; then
    usage_error "--for $seconds is shorter than the start-up demonstration (about 3.8 s);" \
      "give at least $MIN_RUN_SECONDS"
    exit "$EXIT_USAGE"
  fi
fi
pass+=(--trace "$trace")
handset_options "${pass[@]}" || exit $?

if [ "${ZORVIK_SET_UP:-}" = 1 ]; then
  setup_machine
  build_all
fi

program=Zorvik.exe
if [ ! -f "$BIN/$program" ]; then
  say "zorvik: $BIN/$program is not built"
  exit 1
fi

timed=""
real_display || timed=1
[ -n "$seconds" ] || [ -n "$screenshot" ] && timed=1
seconds=${seconds:-$DEFAULT_SECONDS}

trap handset_end EXIT
handset_begin

# The program locks the screen in portrait; the soft-key bar is the bottom 26 x zoom pixels
# and its one key the left half.
zoom=$(handset_zoom)
screen_w=480 screen_h=800
back_x=$((screen_w / 4)) back_y=$((screen_h - 13 * zoom))

# Coordinates on the handset's screen: the X screen itself, or the virtual desktop's window.
desktop_window() {
  real_display || return 0
  xdotool search --name "^$HS_DESKTOP_NAME - Wine desktop\$" 2>/dev/null | head -n 1
}

take_screenshot() {
  local window
  window=$(desktop_window)
  mkdir -p "$(dirname "$screenshot")"
  import -window "${window:-root}" -crop "${screen_w}x${screen_h}+0+0" +repage "png:$screenshot"
  say "zorvik: screenshot of the handset's screen written to $screenshot"
}

tap_back() {
  local window
  window=$(desktop_window)
  if [ -n "$window" ]; then
    xdotool mousemove --window "$window" "$back_x" "$back_y" click 1
  else
    xdotool mousemove "$back_x" "$back_y" click 1
  fi
}

alive() { kill -0 "$1" 2>/dev/null; }

rc=0
cd "$PREFIX_DIR/drive_c/zorvik"
if [ -z "$timed" ]; then
  "$WINE64" "$BIN/$program" || rc=$?
else
  "$WINE64" "$BIN/$program" &
  pid=$!
  deadline=$(awk -v s="$seconds" 'BEGIN { print int(s * 10) }')
  for ((tick = 0; tick < deadline; tick++)); do
    alive "$pid" || break
    sleep 0.1
  done
  if alive "$pid"; then
    [ -z "$screenshot" ] || take_screenshot
    tap_back
    for ((tick = 0; tick < QUIT_WAIT_SECONDS * 10; tick++)); do
      alive "$pid" || break
      sleep 0.1
    done
    if alive "$pid"; then
      say "zorvik: $program did not quit after a tap on \"Back\"; stopping it"
      kill "$pid" 2>/dev/null || true
    fi
  else
    say "zorvik: $program ended before the run was over"
  fi
  wait "$pid" || rc=$?
fi
trap - EXIT
handset_end
say "zorvik: $program ended with exit code $rc"
[ -z "$HS_VCD" ] || say "zorvik: wire capture of GPIO 159 written to $HS_VCD"
[ "$HS_TRACE" = - ] || say "zorvik: the program's debug output written to $HS_TRACE"
exit $rc
