# Shared by ./zorvik and ./test: machine set-up, build, the handset's Wine prefix, and running a
# program inside the handset.  Sourced, not run.

ROOT=${ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}
BUILD=${ZORVIK_BUILD_DIR:-$ROOT/build}
BIN=$BUILD/bin
PREFIX_DIR=$BUILD/handset/prefix
WINE64=/usr/lib/wine/wine64
WINESERVER=/usr/lib/wine/wineserver64
[ -x "$WINESERVER" ] || WINESERVER=/usr/lib/wine/wineserver
# Bump when the prefix's contents change, so an old prefix is made again.
PREFIX_VERSION=4

PACKAGES=(cmake ninja-build g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix
  binutils-mingw-w64-x86-64 googletest wine64 wine xvfb xauth xdotool x11-utils librsvg2-bin
  imagemagick sigrok-cli fonts-liberation g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix binutils-mingw-w64-i686
  clang lld)

say() { printf '%s\n' "$*" >&2; }

setup_machine() {
  local missing=()
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  say "zorvik: installing ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -q >&2
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
    "${missing[@]}" >&2
}

build_all() {
  if [ ! -f "$BUILD/build.ninja" ]; then
    (cd "$ROOT" && cmake --preset handset -B "$BUILD" >&2)
  fi
  cmake --build "$BUILD" >&2
}

win_path() { # absolute Unix path -> the same file through Wine's Z: drive
  local p
  p=$(realpath -m "$1")
  printf 'Z:%s' "${p//\//\\}"
}

make_prefix() {
  if [ -f "$PREFIX_DIR/.zorvik-prefix" ] && [ "$(cat "$PREFIX_DIR/.zorvik-prefix")" = "$PREFIX_VERSION" ]; then
    return 0
  fi
  say "zorvik: making the handset's Wine prefix (once)"
  rm -rf "$PREFIX_DIR"
  mkdir -p "$PREFIX_DIR"
  export WINEPREFIX=$PREFIX_DIR WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  "$WINE64" wineboot -i </dev/null >/dev/null 2>&1 || true
  cat >"$BUILD/handset/handset.reg" <<'REG'
REGEDIT4

[HKEY_LOCAL_MACHINE\Drivers\BuiltIn\GPIO]
"Prefix"="GIO"
"Index"=dword:00000001
"Dll"="gpio.dll"

[HKEY_LOCAL_MACHINE\Drivers\Display\GPE]
"LogicalPixelsX"=dword:000000c0

; No window manager on the handset's X screen: without this, Wine waits 2 s for one each time
; a visible top-level window goes away.
[HKEY_CURRENT_USER\Software\Wine\X11 Driver]
"Managed"="N"

[HKEY_CURRENT_USER\Software\Wine\WineDbg]
"ShowCrashDialog"=dword:00000000
REG
  "$WINE64" regedit /S "$(win_path "$BUILD/handset/handset.reg")" </dev/null >/dev/null 2>&1
  mkdir -p "$PREFIX_DIR/drive_c/zorvik" "$PREFIX_DIR/drive_c/windows/Fonts"
  cp /usr/share/wine/fonts/tahoma*.ttf "$PREFIX_DIR/drive_c/windows/Fonts/" 2>/dev/null || true
  "$WINESERVER" -w
  echo "$PREFIX_VERSION" >"$PREFIX_DIR/.zorvik-prefix"
}

# The pictures the program reads from \Windows.
install_art() {
  [ -d "$BUILD/art" ] || return 0
  # Copied under a temporary name and renamed, so a program running beside never reads half a file.
  local f dest
  for f in "$BUILD"/art/FL_*.png; do
    [ -f "$f" ] || continue
    dest=$PREFIX_DIR/drive_c/windows/$(basename "$f")
    [ "$dest" -nt "$f" ] && continue
    cp "$f" "$dest.$$.tmp" && mv -f "$dest.$$.tmp" "$dest"
  done
  return 0
}

# Wine's helpers inherit the pipes of the first program that starts them, which stalls ctest;
# a persistent server warmed up with nothing attached avoids that.
warm_wineserver() {
  if ! "$WINESERVER" -k0 2>/dev/null; then
    "$WINESERVER" -p30 </dev/null >/dev/null 2>&1
    "$WINE64" cmd /c exit </dev/null >/dev/null 2>&1 || true
  fi
}

XVFB_PID=""
# Wide enough for the 800-pixel landscape screen with the LED panel beside it.
XVFB_SCREEN=${ZORVIK_XVFB_SCREEN:-960x800x24}
start_display() { # a private X screen when there is none
  [ -n "${DISPLAY:-}" ] && return 0
  local n
  for n in $(seq 90 140); do
    [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -screen 0 "$XVFB_SCREEN" -nolisten tcp </dev/null >/dev/null 2>&1 &
    XVFB_PID=$!
    for _ in $(seq 1 100); do
      [ -e "/tmp/.X11-unix/X$n" ] && break
      sleep 0.05
    done
    if kill -0 "$XVFB_PID" 2>/dev/null; then
      # Marks the display as the handset's own, not a person's desktop.
      export DISPLAY=":$n" ZORVIK_HANDSET_DISPLAY=":$n"
      return 0
    fi
  done
  say "zorvik: cannot start Xvfb"
  return 1
}

stop_display() {
  [ -n "$XVFB_PID" ] || return 0
  "$WINESERVER" -k 2>/dev/null || true
  kill "$XVFB_PID" 2>/dev/null || true
  wait "$XVFB_PID" 2>/dev/null || true
  XVFB_PID=""
}

# A person's desktop rather than an X screen of our own.
real_display() {
  [ -n "${DISPLAY:-}" ] && [ "${ZORVIK_HANDSET_DISPLAY:-}" != "$DISPLAY" ]
}

# The front end's usage: the short form after a mistake, the whole of it for --help.
zorvik_usage() {
  cat <<'USAGE'
usage: zorvik.sh [--vcd FILE] [--trace FILE|-] [--screenshot FILE] [--for SECONDS]
                 [--landscape] [--dpi N|none]
       zorvik.sh exec [--vcd FILE] [--trace FILE|-] [--landscape] [--dpi N|none] PROGRAM [ARGS...]
       zorvik.sh --help
USAGE
}

zorvik_help() {
  zorvik_usage
  cat <<HELP

Runs Zorvik.exe on the simulated handset; with exec, any built program inside the handset.
  --vcd FILE         write the wire of GPIO 159 as a Value Change Dump
  --trace FILE|-     the program's debug output to FILE, or with - to standard error; without
                     it the main job writes a file (below), exec standard error
  --screenshot FILE  a PNG of the handset's screen, taken before the tap on "Back"
  --for SECONDS      run that long, then tap "Back"; at least $MIN_RUN_SECONDS (the start-up
                     demonstration, about 3.8 s, and a margin); 6 by default without a display
  --landscape        an 800 x 480 screen instead of 480 x 800
  --dpi N|none       the display's LogicalPixelsX registry value (192, zoom 2, by default)
PROGRAM is one of the build's programs, one of Windows' own (cmd, regedit), or a file named by
a path (./mine.exe).
  the build's programs:        $BIN
  the main job's debug output: $DEFAULT_TRACE

Exit codes: the program's own; $EXIT_USAGE a usage or option error, found before any set-up or
build; $EXIT_NO_PROGRAM no such PROGRAM (exec); 1 the machine, the build or the handset could not
be set up.
HELP
}

EXIT_USAGE=2
EXIT_NO_PROGRAM=127
MIN_RUN_SECONDS=5
DEFAULT_TRACE=$BUILD/handset/trace.txt

usage_error() { # MESSAGE: says what is wrong and how to call, then the caller exits with 2
  say "zorvik.sh: $*"
  zorvik_usage >&2
}

# The handset's screen as "WxH", and the zoom of its registry setting. HS_TRACE "-" is standard
# error. HS_HELP is set when --help came before the program.
HS_VCD="" HS_TRACE="" HS_SCREEN="480x800" HS_DPI="" HS_HELP="" HS_REST=()
handset_options() { # [--vcd FILE] [--trace FILE|-] [--landscape] [--dpi N|none] [--] REST...
  HS_VCD="" HS_TRACE="" HS_SCREEN="480x800" HS_DPI="" HS_HELP="" HS_REST=()
  while [ $# -gt 0 ]; do
    case "$1" in
      --vcd|--trace|--dpi)
        [ $# -ge 2 ] || { usage_error "$1 needs a value"; return "$EXIT_USAGE"; }
        case "$1" in
          --vcd) HS_VCD=$(realpath -m "$2") ;;
          --trace) if [ "$2" = - ]; then HS_TRACE=-; else HS_TRACE=$(realpath -m "$2"); fi ;;
          --dpi)
            [[ "$2" =~ ^([0-9]+|none)$ ]] ||
              { usage_error "--dpi needs a number or none, not '$2'"; return "$EXIT_USAGE"; }
            HS_DPI=$2 ;;
        esac
        shift 2 ;;
      --landscape) HS_SCREEN="800x480"; shift ;;
      -h|--help) HS_HELP=1; shift ;;
      --) shift; break ;;
      -*) usage_error "unknown option $1"; return "$EXIT_USAGE" ;;
      *) break ;;
    esac
  done
  HS_REST=("$@")
}

handset_zoom() { # as the handset reads LogicalPixelsX: 192 (the prefix's default) is zoom 2
  case "${HS_DPI:-192}" in 192) echo 2 ;; *) echo 1 ;; esac
}

# The handset's shell: task bar, home screen and LED panel, beside the program.
#
# Each process that opens a window while Wine's desktop process (explorer) is not up starts one
# and waits 10 s for it. When the shell and the program both do so and the explorers are slow (a
# loaded machine), the desktop can be left without its display driver until the Wine server
# ends: no process can open a window, and each test fails in its own misleading way. So the
# program starts only once the shell's windows are up; a shell that cannot open one ends the
# session and tries again, or the run fails at once with the reason.
SHELL_PID=""
SHELL_WAIT_S=${ZORVIK_SHELL_WAIT_S:-60}
SHELL_TRIES=3
start_shell() {
  [ -f "$BIN/hsshell.exe" ] || return 0
  local try status="" problem=""
  for try in $(seq 1 "$SHELL_TRIES"); do
    rm -f "$HS_RUN/shell.status"
    (cd "$PREFIX_DIR/drive_c/zorvik" && ZORVIK_SHELL_STATUS=$(win_path "$HS_RUN/shell.status") \
      exec "$WINE64" "$BIN/hsshell.exe" </dev/null >/dev/null 2>&1) &
    SHELL_PID=$!
    problem="not up after ${SHELL_WAIT_S} s"
    local waited=0
    while [ "$waited" -lt $((SHELL_WAIT_S * 20)) ]; do
      status=$(cat "$HS_RUN/shell.status" 2>/dev/null || true)
      if [ -n "$status" ]; then
        problem=$status
        break
      fi
      if ! kill -0 "$SHELL_PID" 2>/dev/null; then
        problem="ended at start"
        break
      fi
      sleep 0.05
      waited=$((waited + 1))
    done
    case "$status" in
      ready) return 0 ;;
      "another shell is running")
        say "handset: another shell is already running in this prefix (left from an earlier run?)"
        return 0 ;;
    esac
    say "handset: the shell on display ${DISPLAY:-none}: $problem (try $try of $SHELL_TRIES)"
    stop_shell
    # A desktop left without its display driver stays so until the Wine server ends.
    "$WINESERVER" -k 2>/dev/null || true
    "$WINESERVER" -w 2>/dev/null || true
    warm_wineserver
  done
  say "handset: no window can open on display ${DISPLAY:-none}: Wine's desktop process (explorer)" \
    "is not up or has no display driver (WINEDEBUG=err+winediag shows Wine's own word)"
  return 1
}

# A program of an earlier run still up in this prefix: a second start of Zorvik.exe is refused
# while it runs.
warn_leftovers() {
  local pid
  for pid in $(pgrep -x Zorvik.exe 2>/dev/null); do
    if tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qx "WINEPREFIX=$PREFIX_DIR"; then
      say "handset: Zorvik.exe (process $pid) from an earlier run is still running in this prefix"
    fi
  done
  return 0
}

stop_shell() {
  [ -n "$SHELL_PID" ] || return 0
  kill "$SHELL_PID" 2>/dev/null || true
  local _
  for _ in $(seq 1 20); do
    kill -0 "$SHELL_PID" 2>/dev/null || break
    sleep 0.1
  done
  kill -KILL "$SHELL_PID" 2>/dev/null || true
  wait "$SHELL_PID" 2>/dev/null || true
  SHELL_PID=""
}

# On a person's desktop the handset is one window: a Wine virtual desktop of the screen and the
# LED panel.
DESKTOP_SET=""
HS_DESKTOP_NAME=Handset
set_desktop() {
  real_display || return 0
  local w=${HS_SCREEN%x*}
  "$WINE64" reg add 'HKCU\Software\Wine\Explorer\Desktops' /v "$HS_DESKTOP_NAME" /d "$((w + 160))x800" /f >/dev/null 2>&1
  "$WINE64" reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d "$HS_DESKTOP_NAME" /f >/dev/null 2>&1
  DESKTOP_SET=1
}

unset_desktop() {
  [ -n "$DESKTOP_SET" ] || return 0
  "$WINE64" reg delete 'HKCU\Software\Wine\Explorer' /v Desktop /f >/dev/null 2>&1 || true
  DESKTOP_SET=""
}

# handset_begin / handset_end: everything around a program's run, after handset_options.
HS_RUN="" HS_WIRE=""
handset_begin() {
  [ -d "$BIN" ] || { setup_machine && build_all; }
  make_prefix
  install_art
  HS_RUN=$(mktemp -d "${TMPDIR:-/tmp}/zorvik-run.XXXXXX")
  export WINEPREFIX=$PREFIX_DIR WINEDEBUG=${WINEDEBUG:--all}
  export WINEPATH
  WINEPATH=$(win_path "$BIN")
  # The wire's file in memory where there is a tmpfs: on a disk file system the first write to a
  # page after the kernel wrote it back waits for the file system, inside a GPIO request.
  HS_WIRE=$HS_RUN/wire.bin
  if [ -d /dev/shm ] && [ -w /dev/shm ]; then
    HS_WIRE=/dev/shm/$(basename "$HS_RUN").wire
  fi
  export ZORVIK_WIRE ZORVIK_SCREEN=$HS_SCREEN
  ZORVIK_WIRE=$(win_path "$HS_WIRE")
  if [ -n "$HS_TRACE" ] && [ "$HS_TRACE" != - ]; then
    mkdir -p "$(dirname "$HS_TRACE")"
    : >"$HS_TRACE"
    export ZORVIK_TRACE
    ZORVIK_TRACE=$(win_path "$HS_TRACE")
  else
    unset ZORVIK_TRACE
  fi
  start_display || return 1
  warm_wineserver
  if [ -n "$HS_DPI" ]; then
    if [ "$HS_DPI" = none ]; then
      "$WINE64" reg delete 'HKLM\Drivers\Display\GPE' /v LogicalPixelsX /f >/dev/null 2>&1 || true
    else
      "$WINE64" reg add 'HKLM\Drivers\Display\GPE' /v LogicalPixelsX /t REG_DWORD /d "$HS_DPI" /f >/dev/null 2>&1
    fi
  fi
  set_desktop
  warn_leftovers
  start_shell
}

handset_end() {
  # A reader that went away, or a word it could not print, must not stop the clean-up halfway.
  local -
  set +e
  trap '' PIPE
  stop_shell
  unset_desktop
  if [ -n "$HS_DPI" ]; then
    "$WINE64" reg add 'HKLM\Drivers\Display\GPE' /v LogicalPixelsX /t REG_DWORD /d 192 /f >/dev/null 2>&1
  fi
  # The capture replayed: the VCD when asked for, the wire's violations and the trains cut short
  # with their causes, and a word when the LED outlived its program.
  if [ -n "$HS_WIRE" ] && [ -f "$HS_WIRE" ]; then
    local vcd=() wirecap_rc=0
    [ -z "$HS_VCD" ] || vcd=(--vcd "$(win_path "$HS_VCD")")
    "$WINE64" "$BIN/wirecap.exe" "$(win_path "$HS_WIRE")" "${vcd[@]}" \
      >"$HS_RUN/wirecap.txt" 2>&1 || wirecap_rc=$?
    if [ -n "$HS_VCD" ]; then
      cat "$HS_RUN/wirecap.txt" >&2
    else
      tail -n +2 "$HS_RUN/wirecap.txt" >&2
    fi
    if [ "$wirecap_rc" -eq 3 ]; then
      say "handset: LED left lit after the program ended"
    fi
  fi
  [ -n "$HS_WIRE" ] && rm -f "$HS_WIRE"
  [ -n "$HS_RUN" ] && rm -rf "$HS_RUN"
  HS_RUN="" HS_WIRE=""
  stop_display
}

# The program to run as Wine is given it: a built one by its bare name (".exe" may be left
# out), a file by its path, one of Windows' own by name; a Windows path is left to Wine. Empty
# when there is no such program. The prefix must exist.
handset_program() {
  local p=$1 name dir
  if [[ "$p" == */* ]]; then
    p=$(realpath -m "$p")
    [ -f "$p" ] && printf '%s' "$p"
    return 0
  fi
  if [[ "$p" == *\\* || "$p" == *:* ]]; then
    printf '%s' "$p"
    return 0
  fi
  for name in "$p" "$p.exe"; do
    [ -f "$BIN/$name" ] && { printf '%s' "$BIN/$name"; return 0; }
  done
  for name in "$p" "$p.exe"; do
    for dir in "$PREFIX_DIR/drive_c/windows/system32" "$PREFIX_DIR/drive_c/windows"; do
      [ -n "$(find "$dir" -maxdepth 1 -type f -iname "$name" -print -quit 2>/dev/null)" ] &&
        { printf '%s' "$p"; return 0; }
    done
  done
  return 0
}

# handset_exec [--vcd FILE] [--trace FILE|-] [--landscape] [--dpi N|none] PROGRAM [ARGS...]
handset_exec() {
  handset_options "$@" || return $?
  if [ -n "$HS_HELP" ]; then
    zorvik_help
    return 0
  fi
  set -- "${HS_REST[@]}"
  if [ $# -eq 0 ]; then
    usage_error "exec needs a PROGRAM"
    return "$EXIT_USAGE"
  fi
  [ -d "$BIN" ] || { setup_machine && build_all; } || return 1
  make_prefix
  local program rc=0
  program=$(handset_program "$1")
  if [ -z "$program" ] && [[ "$1" == */* ]]; then
    say "zorvik.sh: no program $1: there is no file $(realpath -m "$1")"
    return "$EXIT_NO_PROGRAM"
  elif [ -z "$program" ]; then
    say "zorvik.sh: no program $1: it is not built in $BIN nor one of Windows' own;" \
      "name a file of yours by its path (./$1)"
    return "$EXIT_NO_PROGRAM"
  fi
  shift
  # Interrupted, it still cleans up: the wire's file lives in memory.
  trap 'handset_end; exit 130' INT TERM HUP PIPE
  handset_begin || { trap - INT TERM HUP PIPE; handset_end; return 1; }
  (cd "$PREFIX_DIR/drive_c/zorvik" && "$WINE64" "$program" "$@") || rc=$?
  trap - INT TERM HUP PIPE
  handset_end
  return $rc
}
