#!/usr/bin/env bash
# Renders the Zorvik pictures and icons from the SVG sources beside this script into OUTDIR.
# Needs only rsvg-convert and ImageMagick; output is byte-for-byte repeatable.
set -euo pipefail

if [ $# -ne 1 ]; then
  echo "usage: $0 OUTDIR" >&2
  exit 2
fi
src=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
out=$1
mkdir -p "$out"
tmp=$(mktemp -d "${TMPDIR:-/tmp}/zorvik-art.XXXXXX")
trap 'rm -rf "$tmp"' EXIT

# Drop time stamps and colour chunks so repeated runs give identical files and loaders see plain sRGB values.
save=(-strip -define 'png:exclude-chunks=date,time')

svg() { rsvg-convert -f png -o "$2" "$1"; }

# Background jobs, each waited on by id so a failure stops the run.
pids=()
bg() { "$@" & pids+=($!); }
join() {
  local p
  for p in "${pids[@]}"; do wait "$p"; done
  pids=()
}

# Fill template placeholders: template, output, then NAME=VALUE pairs.
fill() {
  local in=$1 o=$2 expr=""
  shift 2
  for kv in "$@"; do expr+="s|@${kv%%=*}@|${kv#*=}|g;"; done
  sed "$expr" "$in" > "$o"
}

# Backdrop with the unlit button in place; everything opaque is cut from it.
fill "$src/button.svg" "$tmp/button_off.svg" RING='#2f333a' SYM='#737a84' ON=0
fill "$src/button.svg" "$tmp/button_on.svg" RING='#ffcc66' SYM='#fff3d2' ON=1
bg svg "$src/background.svg" "$tmp/background.png"
bg svg "$tmp/button_off.svg" "$tmp/button_off.png"
bg svg "$tmp/button_on.svg" "$tmp/button_on.png"
bg svg "$src/title.svg" "$tmp/title.png"
join
convert "$tmp/background.png" "$tmp/button_off.png" -geometry +170+472 -composite "$tmp/bg.png"
convert "$tmp/bg.png" "${save[@]}" PNG24:"$out/FL_flashlight_background.png"
convert "$tmp/bg.png" -crop 148x148+170+472 +repage "$tmp/button_on.png" -composite \
  "${save[@]}" PNG24:"$out/FL_power.png"
convert "$tmp/title.png" "${save[@]}" PNG24:"$out/FL_title.png"

# Glow levels: bloom scale, bloom opacity, core opacity, ray opacity.
glow() {
  fill "$src/glow.svg" "$tmp/glow$1.svg" BS="$2" BA="$3" CA="$4" RA="$5"
  svg "$tmp/glow$1.svg" "$tmp/glow$1.png"
  convert "$tmp/glow$1.png" "${save[@]}" PNG32:"$out/FL_light_level$1.png"
}
bg glow 1 0.5 0.6 0.75 0
bg glow 2 0.78 0.8 0.9 0.3
bg glow 3 1.1 1.0 1.0 0.6

# Dial frames: the ring turns 22.6 degrees per level, level 1 rests on frame 9, level 2 on frame 20.
crop="$tmp/dialbg.png"
convert "$tmp/bg.png" -crop 208x164+140+308 +repage "$crop"
frame() {
  local n rot
  n=$(printf '%03d' "$1")
  rot=$(awk -v f="$1" 'BEGIN { printf "%.4f", f <= 9 ? 22.6 * f / 9 : 22.6 + 22.6 * (f - 9) / 11 }')
  fill "$src/dial.svg" "$tmp/dial_$n.svg" ROT="$rot"
  svg "$tmp/dial_$n.svg" "$tmp/dial_$n.png"
  convert "$crop" "$tmp/dial_$n.png" -composite "${save[@]}" PNG24:"$out/FL_level_$n.png"
}
for f in $(seq 0 20); do bg frame "$f"; done

# Icons: the small sizes use a bolder drawing that stays legible.
icon() {
  local s=$1 from=$src/icon.svg
  if [ "$s" -le 32 ]; then from=$src/icon_small.svg; fi
  rsvg-convert -f png -w "$s" -h "$s" -o "$tmp/icon$s.png" "$from"
  convert "$tmp/icon$s.png" "${save[@]}" PNG32:"$out/zorvik_$s.png"
}
sizes=(120 90 64 48 44 32 24 16)
for s in "${sizes[@]}"; do bg icon "$s"; done
join
icons=()
for s in "${sizes[@]}"; do icons+=("$out/zorvik_$s.png"); done
convert "${icons[@]}" "$out/zorvik.ico"
