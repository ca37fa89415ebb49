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
PREFIX_VERSION=3

PACKAGES=(cmake ninja-build g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix
  binutils-mingw-w64-x86-64 googletest wine64 wine xvfb xauth xdotool x11-utils librsvg2-bin
  imagemagick sigrok-cli fonts-liberation)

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
    (cd "$ROOT" && cmake --preset handset >&2)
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
  cp -u "$BUILD"/art/FL_*.png "$PREFIX_DIR/drive_c/windows/" 2>/dev/null || true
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
start_display() { # a private X screen when there is none
  [ -n "${DISPLAY:-}" ] && return 0
  local n
  for n in $(seq 90 140); do
    [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -screen 0 "${ZORVIK_XVFB_SCREEN:-800x800x24}" -nolisten tcp </dev/null >/dev/null 2>&1 &
    XVFB_PID=$!
    for _ in $(seq 1 100); do
      [ -e "/tmp/.X11-unix/X$n" ] && break
      sleep 0.05
    done
    if kill -0 "$XVFB_PID" 2>/dev/null; then
      export DISPLAY=":$n"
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

# handset_exec [--vcd FILE] [--trace FILE] [--landscape] [--dpi N|none] PROGRAM [ARGS...]
handset_exec() {
  local vcd="" trace="" screen="480x800" dpi=""
  while [ $# -gt 0 ]; do
    case "$1" in
      --vcd) vcd=$2; shift 2 ;;
      --trace) trace=$2; shift 2 ;;
      --landscape) screen="800x480"; shift ;;
      --dpi) dpi=$2; shift 2 ;;
      --) shift; break ;;
      *) break ;;
    esac
  done
  if [ $# -eq 0 ]; then
    say "usage: zorvik exec [--vcd FILE] [--trace FILE] [--landscape] [--dpi N|none] PROGRAM [ARGS...]"
    return 2
  fi
  local program=$1
  shift
  [ -d "$BIN" ] || { setup_machine && build_all; }
  make_prefix
  install_art
  if [[ "$program" != */* ]] && [ -f "$BIN/$program" ]; then
    program=$BIN/$program
  fi
  local run
  run=$(mktemp -d "${TMPDIR:-/tmp}/zorvik-run.XXXXXX")
  export WINEPREFIX=$PREFIX_DIR WINEDEBUG=${WINEDEBUG:--all}
  export WINEPATH
  WINEPATH=$(win_path "$BIN")
  export ZORVIK_WIRE ZORVIK_SCREEN=$screen
  ZORVIK_WIRE=$(win_path "$run/wire.bin")
  if [ -n "$trace" ]; then
    : >"$trace"
    export ZORVIK_TRACE
    ZORVIK_TRACE=$(win_path "$trace")
  else
    unset ZORVIK_TRACE
  fi
  start_display || return 1
  warm_wineserver
  if [ -n "$dpi" ]; then
    if [ "$dpi" = none ]; then
      "$WINE64" reg delete 'HKLM\Drivers\Display\GPE' /v LogicalPixelsX /f >/dev/null 2>&1 || true
    else
      "$WINE64" reg add 'HKLM\Drivers\Display\GPE' /v LogicalPixelsX /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
    fi
  fi
  local rc=0
  (cd "$PREFIX_DIR/drive_c/zorvik" && "$WINE64" "$program" "$@") || rc=$?
  if [ -n "$dpi" ]; then
    "$WINE64" reg add 'HKLM\Drivers\Display\GPE' /v LogicalPixelsX /t REG_DWORD /d 192 /f >/dev/null 2>&1
  fi
  if [ -n "$vcd" ] && [ -f "$run/wire.bin" ]; then
    "$WINE64" "$BIN/wirecap.exe" "$(win_path "$run/wire.bin")" --vcd "$(win_path "$vcd")" >&2 || true
  fi
  rm -rf "$run"
  stop_display
  return $rc
}
