#!/usr/bin/env bash
# Pictures of each program's main page, made under a private X server from pictures generated on
# the spot; Pixhaul searches the stand-in photo service. Usage: screenshots.sh BIN_FOLDER OUT_FOLDER
set -euo pipefail
bin=$1
out=$2
mkdir -p "$out"
work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT
export HOME=$work/home XDG_CONFIG_HOME=$work/home/config XDG_RUNTIME_DIR=$work/runtime
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
export QTWEBENGINE_DISABLE_SANDBOX=1

# A folder of photo-like pictures: gradients, some plasma, a few sizes.
pictures=$work/Holiday
mkdir -p "$pictures"
sizes=(1600x1200 1024x768 800x600 1920x1080 640x480 1280x960)
for index in "${!sizes[@]}"; do
  size=${sizes[$index]}
  convert -size "$size" "plasma:fractal" -seed "$index" -blur 0x2 "$pictures/photo-$((index + 1)).jpg"
done
convert -size 1200x900 gradient:skyblue-navy "$pictures/sky.png"

# Shows `program` with its arguments, waits until its window is drawn, and keeps a picture of it.
shoot() {
  local name=$1 title=$2
  shift 2
  "$@" >"$work/$name.log" 2>&1 &
  local pid=$!
  local window=""
  for _ in $(seq 1 100); do
    window=$(xdotool search --name "$title" 2>/dev/null | head -n 1) && [ -n "$window" ] && break
    sleep 0.2
  done
  sleep 4
  if [ -n "$window" ]; then
    import -window "$window" "$out/$name.png"
    echo "$out/$name.png"
  else
    echo "no window for $name" >&2
  fi
  kill "$pid" 2>/dev/null || true
  for _ in $(seq 1 25); do kill -0 "$pid" 2>/dev/null || break; sleep 0.2; done
  kill -KILL "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}

# Sortlane as on a later start, so it opens on its pictures without the first-start question.
mkdir -p "$XDG_CONFIG_HOME/Sortlane"
printf '[WindowState]\nLast_used_tab=0\n[Settings]\nLastPath=%s/\n' "$pictures" >"$XDG_CONFIG_HOME/Sortlane/Sortlane.ini"

shoot scalewise "^Scalewise" "$bin/scalewise" "$pictures"
shoot sortlane "^Sortlane" "$bin/sortlane" "$pictures/photo-1.jpg"

"$bin/fake-photo-service" --photos 60 >"$work/service.log" 2>&1 &
for _ in $(seq 1 50); do grep -q PIXHAUL_STATIC_URL "$work/service.log" && break; sleep 0.1; done
export $(grep '^PIXHAUL_' "$work/service.log" | xargs)
shoot pixhaul "Pixhaul utility" "$bin/pixhaul" wallpaper
