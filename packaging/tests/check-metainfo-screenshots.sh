#!/usr/bin/env bash
# check-metainfo-screenshots.sh SOURCE.metainfo.xml ADD_SCREENSHOTS_SCRIPT SHOT
# Builds the metainfo as a packager with a published screenshot folder would, and checks that it
# still validates and points at the picture of that folder; then once more without an address,
# which must leave no screenshots section behind.
set -euo pipefail
source=$1 script=$2 shot=$3
here=$(dirname "$0")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
target=$work/$(basename "$source")

cmake -DSOURCE="$source" -DTARGET="$target" -DBASE_URL=https://pictures.example.org/shots/ \
  -DSHOT="$shot" "-DCAPTION=The main page" -P "$script"
bash "$here/check-metainfo.sh" "$target"
grep -qF "<image>https://pictures.example.org/shots/$shot.png</image>" "$target" ||
  { echo "FAIL: $target does not show https://pictures.example.org/shots/$shot.png"; exit 1; }

cmake -DSOURCE="$source" -DTARGET="$target" -DBASE_URL= -DSHOT="$shot" -DCAPTION=x -P "$script"
! grep -q "<screenshots>" "$target" || { echo "FAIL: screenshots without an address"; exit 1; }
cmp -s "$source" "$target" || { echo "FAIL: without an address the file must stay as it is"; exit 1; }
echo "ok: screenshots of $shot"
