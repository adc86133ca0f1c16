#!/usr/bin/env bash
# check-install-tree.sh BUILD_DIR IDS ICON_SIZES MANUAL_PAGES
# (each list separated by spaces or semicolons, as CMake passes a list).
# Installs the build into a temporary prefix and compares the tree with the list of files that
# belong there: every expected file is present, nothing else is installed (the stand-in photo
# service stays out), the programs are executable and each PNG icon has its nominal size.
set -euo pipefail
build=$1
read -r -a ids <<<"${2//;/ }"
read -r -a sizes <<<"${3//;/ }"
read -r -a pages <<<"${4//;/ }"
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --prefix "$prefix" >"$prefix.log" 2>&1 || { cat "$prefix.log"; rm -f "$prefix.log"; exit 1; }
rm -f "$prefix.log"

programs=(scalewise sortlane pixhaul picinfo resample)
expected=()
for program in "${programs[@]}"; do expected+=("bin/$program"); done
for id in "${ids[@]}"; do
  expected+=("share/applications/$id.desktop" "share/metainfo/$id.metainfo.xml"
    "share/icons/hicolor/scalable/apps/$id.svg")
  for size in "${sizes[@]}"; do expected+=("share/icons/hicolor/${size}x$size/apps/$id.png"); done
done
for page in "${pages[@]}"; do expected+=("share/man/man1/$page.1"); done

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
difference=$(diff <(printf '%s\n' "${expected[@]}" | sort) <(cd "$prefix" && find . -type f -printf '%P\n' | sort)) ||
  fail "installed tree differs from the expected list ('<' missing, '>' unexpected):"$'\n'"$difference"

for program in "${programs[@]}"; do
  [ ! -e "$prefix/bin/$program" ] || [ -x "$prefix/bin/$program" ] || fail "bin/$program is not executable"
done

# A PNG stores its width and height as big-endian 32-bit numbers at bytes 16 to 23.
for id in "${ids[@]}"; do
  for size in "${sizes[@]}"; do
    png=$prefix/share/icons/hicolor/${size}x$size/apps/$id.png
    [ -f "$png" ] || continue
    read -r -a bytes < <(od -An -tu1 -j16 -N8 "$png")
    width=$(((bytes[0] << 24) | (bytes[1] << 16) | (bytes[2] << 8) | bytes[3]))
    height=$(((bytes[4] << 24) | (bytes[5] << 16) | (bytes[6] << 8) | bytes[7]))
    [ "$width" -eq "$size" ] && [ "$height" -eq "$size" ] ||
      fail "$png is ${width}x$height, expected ${size}x$size"
  done
done
[ "$failures" -eq 0 ] && echo "ok: ${#expected[@]} files installed, nothing else"
exit $((failures > 0))
