#!/usr/bin/env bash
# Times Scalewise's batch against ImageMagick's mogrify and libvips on the same pictures, in two
# sets of 12 photo-like JPEG files: 4000 x 3000 (12 megapixels) decreased 2.5 times to
# 1600 x 1200, and 6000 x 4000 (24 megapixels) decreased 2.5 times to 2400 x 1600, both with the
# Mitchell filter at JPEG quality 74. Prints for each program and set the median wall time, the
# peak memory (maximum resident set size, for the vips loop that of the largest single run) and
# the CPU use (user + system time over wall time; 100 % is one core busy), the last two read from
# GNU time -v and given as medians over the runs; then the ratios of the wall times.
#
# usage: bench/peers.sh PATH/TO/scalewise [RUNS]
set -euo pipefail

scalewise=${1:?usage: bench/peers.sh PATH/TO/scalewise [RUNS]}
runs=${2:-5}
for tool in convert mogrify vips; do
  command -v "$tool" >/dev/null || { echo "peers.sh: $tool is missing (./do bench installs it)" >&2; exit 1; }
done
gnu_time=/usr/bin/time
"$gnu_time" -v true 2>/dev/null || { echo "peers.sh: GNU time ($gnu_time) is missing (./do bench installs it)" >&2; exit 1; }

work=${PEERS_WORK_DIR:-$(dirname "$scalewise")/../peers}

# The sets: name, source width and height, decreased width and height, picture folder.
sets=(12mp 24mp)
declare -A set_size=([12mp]="4000 3000" [24mp]="6000 4000")
declare -A set_target=([12mp]="1600 1200" [24mp]="2400 1600")
declare -A set_folder=([12mp]="$work/pictures" [24mp]="$work/pictures-24mp")

# One plasma fractal (clouds with fine detail, like a photo's texture) turned twelve ways.
make_pictures() {
  local pictures=$1 width=$2 height=$3 i
  mkdir -p "$pictures"
  [ "$(find "$pictures" -maxdepth 1 -name '*.jpg' | wc -l)" -eq 12 ] && return
  echo "Making 12 photo-like $width x $height pictures in $pictures ..."
  rm -f "$pictures"/*.jpg
  convert -seed 7 -size "${width}x${height}" plasma:sienna-skyblue -blur 0x1 "$work/base.ppm"
  for i in $(seq 1 12); do
    convert "$work/base.ppm" -roll "+$((i * 311))+$((i * 173))" -modulate "100,$((80 + i * 3)),$((90 + i * 2))" \
      -quality 92 "$pictures/photo$(printf %02d "$i").jpg"
  done
  rm -f "$work/base.ppm"
}

for set in "${sets[@]}"; do
  # shellcheck disable=SC2086
  make_pictures "${set_folder[$set]}" ${set_size[$set]}
done

seconds() { date +%s.%N; }

# Runs a command (its output dropped) under GNU time; prints "wall-seconds peak-KiB cpu-percent".
measure() {
  local report=$work/time-report.txt start end
  start=$(seconds)
  "$gnu_time" -v -o "$report" "$@" >/dev/null
  end=$(seconds)
  awk -v a="$start" -v b="$end" '
    /Maximum resident set size \(kbytes\):/ { peak = $NF }
    /Percent of CPU this job got:/ { cpu = $NF; sub(/%/, "", cpu) }
    END { printf "%.3f %d %d\n", b - a, peak, cpu }' "$report"
}

time_scalewise() {
  local pictures=$1
  rm -rf "$pictures/Output"
  measure "$scalewise" --resize "$pictures" --mode decrease --factor 2.5 --filter Mitchell --quality 74
}

time_mogrify() {
  local pictures=$1 width=$2 height=$3 out=$work/mogrify
  rm -rf "$out"; mkdir -p "$out"
  measure mogrify -path "$out" -filter Mitchell -resize "${width}x${height}!" -quality 74 "$pictures"/*.jpg
}

time_vips() {
  local pictures=$1 out=$work/vips
  rm -rf "$out"; mkdir -p "$out"
  # shellcheck disable=SC2016
  measure bash -c 'for f in "$1"/*.jpg; do vips resize "$f" "$2/$(basename "$f")[Q=74]" 0.4 --kernel mitchell; done' \
    vips-loop "$pictures" "$out"
}

median() { sort -g | awk '{ a[NR] = $1 } END { print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2 }'; }
# The median of field N of "wall peak cpu" lines.
field_median() { awk -v n="$1" '{ print $n }' | median; }

tools=(scalewise mogrify vips)
declare -A results
for set in "${sets[@]}"; do
  for tool in "${tools[@]}"; do results[$set,$tool]=""; done
done
# Interleaved runs, so a slow moment of the machine falls on every tool and set alike.
for run in $(seq 1 "$runs"); do
  for set in "${sets[@]}"; do
    for tool in "${tools[@]}"; do
      # shellcheck disable=SC2086
      results[$set,$tool]+="$("time_$tool" "${set_folder[$set]}" ${set_target[$set]})"$'\n'
    done
  done
done

declare -A labels=([scalewise]="scalewise --resize  " [mogrify]="mogrify             " [vips]="vips resize (loop)  ")
for set in "${sets[@]}"; do
  read -r width height <<<"${set_size[$set]}"
  read -r target_width target_height <<<"${set_target[$set]}"
  declare -A wall=()
  printf '12 pictures %dx%d -> %dx%d, Mitchell, quality 74, median of %d runs (%d cores)\n' \
    "$width" "$height" "$target_width" "$target_height" "$runs" "$(nproc)"
  for tool in "${tools[@]}"; do
    wall[$tool]=$(printf '%s' "${results[$set,$tool]}" | field_median 1)
    peak=$(printf '%s' "${results[$set,$tool]}" | field_median 2)
    cpu=$(printf '%s' "${results[$set,$tool]}" | field_median 3)
    printf '  %s %6.2f s   peak %6.0f MiB   CPU %4.0f %%\n' "${labels[$tool]}" "${wall[$tool]}" \
      "$(awk -v k="$peak" 'BEGIN { print k / 1024 }')" "$cpu"
  done
  awk -v s="${wall[scalewise]}" -v m="${wall[mogrify]}" -v v="${wall[vips]}" 'BEGIN {
    printf "  scalewise / mogrify  %6.2f\n", s / m
    printf "  scalewise / vips     %6.2f\n", s / v
  }'
done
