#!/usr/bin/env bash
# The main job: Zorvik.exe on the handset, in a window on a person's desktop, or on an X screen
# of its own when there is none.
#   main-job.sh [--vcd FILE] [--trace FILE] [--screenshot FILE] [--for SECONDS] [--landscape]
#               [--dpi N|none]
# Without a desktop, or with --for or --screenshot, it runs that long (6 s by default: the
# start-up demonstration and a little more), takes the screenshot of the handset's screen and
# quits the program with a tap on its "Back" soft key. On a desktop it otherwise runs until the
# person taps "Back". The exit code is the program's.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
source "$ROOT/handset/launch/common.sh"

DEFAULT_SECONDS=6
QUIT_WAIT_SECONDS=15

usage() {
  say "usage: zorvik.sh [--vcd FILE] [--trace FILE] [--screenshot FILE] [--for SECONDS]"
  say "                 [--landscape] [--dpi N|none]"
  say "       zorvik.sh exec [--vcd FILE] [--trace FILE] [--landscape] [--dpi N|none] PROGRAM [ARGS...]"
}

screenshot="" seconds="" pass=()
while [ $# -gt 0 ]; do
  case "$1" in
    --vcd|--trace|--dpi|--screenshot|--for)
      [ $# -ge 2 ] || { say "zorvik: $1 needs a value"; usage; exit 2; }
      case "$1" in
        --screenshot) screenshot=$(realpath -m "$2") ;;
        --for) seconds=$2 ;;
        *) pass+=("$1" "$2") ;;
      esac
      shift 2 ;;
    --landscape) pass+=("$1"); shift ;;
    -h|--help) usage; exit 0 ;;
    *) say "zorvik: unknown option $1"; usage; exit 2 ;;
  esac
done
if [ -n "$seconds" ] && ! [[ "$seconds" =~ ^[0-9]+([.][0-9]+)?$ ]]; then
  say "zorvik: --for needs a number of seconds"
  exit 2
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

handset_options "${pass[@]}"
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
exit $rc
