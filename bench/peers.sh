#!/usr/bin/env bash
# Times Scalewise's batch against ImageMagick's mogrify and libvips on the same pictures:
# 12 photo-like 4000 x 3000 JPEG files, decreased 2.5 times (to 1600 x 1200) with the
# Mitchell filter at JPEG quality 74. Prints the median wall time of each and the ratios.
#
# usage: bench/peers.sh PATH/TO/scalewise [RUNS]
set -euo pipefail

scalewise=${1:?usage: bench/peers.sh PATH/TO/scalewise [RUNS]}
runs=${2:-5}
for tool in convert mogrify vips; do
  command -v "$tool" >/dev/null || { echo "peers.sh: $tool is missing (./do bench installs it)" >&2; exit 1; }
done

work=${PEERS_WORK_DIR:-$(dirname "$scalewise")/../peers}
pictures=$work/pictures
mkdir -p "$pictures"

# One plasma fractal (clouds with fine detail, like a photo's texture) turned twelve ways.
if [ "$(find "$pictures" -maxdepth 1 -name '*.jpg' | wc -l)" -ne 12 ]; then
  echo "Making 12 photo-like 4000 x 3000 pictures in $pictures ..."
  rm -f "$pictures"/*.jpg
  convert -seed 7 -size 4000x3000 plasma:sienna-skyblue -blur 0x1 "$work/base.ppm"
  for i in $(seq 1 12); do
    convert "$work/base.ppm" -roll "+$((i * 311))+$((i * 173))" -modulate "100,$((80 + i * 3)),$((90 + i * 2))" \
      -quality 92 "$pictures/photo$(printf %02d "$i").jpg"
  done
  rm -f "$work/base.ppm"
fi

seconds() { date +%s.%N; }

time_scalewise() {
  rm -rf "$pictures/Output"
  local start end
  start=$(seconds)
  "$scalewise" --resize "$pictures" --mode decrease --factor 2.5 --filter Mitchell --quality 74 >/dev/null
  end=$(seconds)
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f\n", b - a }'
}

time_mogrify() {
  local out=$work/mogrify
  rm -rf "$out"; mkdir -p "$out"
  local start end
  start=$(seconds)
  mogrify -path "$out" -filter Mitchell -resize '1600x1200!' -quality 74 "$pictures"/*.jpg
  end=$(seconds)
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f\n", b - a }'
}

time_vips() {
  local out=$work/vips
  rm -rf "$out"; mkdir -p "$out"
  local start end f
  start=$(seconds)
  for f in "$pictures"/*.jpg; do
    vips resize "$f" "$out/$(basename "$f")[Q=74]" 0.4 --kernel mitchell
  done
  end=$(seconds)
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f\n", b - a }'
}

median() { sort -g | awk '{ a[NR] = $1 } END { print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2 }'; }

declare -A times
for tool in scalewise mogrify vips; do times[$tool]=""; done
# Interleaved runs, so a slow moment of the machine falls on every tool alike.
for run in $(seq 1 "$runs"); do
  for tool in scalewise mogrify vips; do
    times[$tool]+="$("time_$tool")"$'\n'
  done
done

s=$(printf '%s' "${times[scalewise]}" | median)
m=$(printf '%s' "${times[mogrify]}" | median)
v=$(printf '%s' "${times[vips]}" | median)
printf '12 pictures 4000x3000 -> 1600x1200, Mitchell, quality 74, median of %d runs (%d cores)\n' "$runs" "$(nproc)"
printf '  scalewise --resize   %6.2f s\n' "$s"
printf '  mogrify              %6.2f s\n' "$m"
printf '  vips resize (loop)   %6.2f s\n' "$v"
awk -v s="$s" -v m="$m" -v v="$v" 'BEGIN {
  printf "  scalewise / mogrify  %6.2f\n", s / m
  printf "  scalewise / vips     %6.2f\n", s / v
}'
