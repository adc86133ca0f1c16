#!/usr/bin/env bash
# check-metainfo.sh ID.metainfo.xml
# The metainfo passes appstreamcli validate --no-net and names the id, launcher and program
# that the other installed files use.
set -euo pipefail
file=$1
id=$(basename "$file" .metainfo.xml)
command -v appstreamcli >/dev/null || { echo "appstreamcli is missing (package appstream)"; exit 1; }

appstreamcli validate --no-net "$file" || { echo "FAIL: $file is invalid"; exit 1; }

failures=0
for expected in "<id>$id</id>" "<launchable type=\"desktop-id\">$id.desktop</launchable>" \
  "<metadata_license>CC0-1.0</metadata_license>" "<content_rating type=\"oars-1.1\""; do
  grep -qF "$expected" "$file" || { echo "FAIL: $file lacks $expected"; failures=$((failures + 1)); }
done
binary=$(sed -n 's:.*<binary>\(.*\)</binary>.*:\1:p' "$file")
[ "$binary" = "$(echo "${id#*.*.}" | tr '[:upper:]' '[:lower:]')" ] ||
  { echo "FAIL: $file provides binary '$binary', not the program of $id"; failures=$((failures + 1)); }
[ "$failures" -eq 0 ] && echo "ok: $file"
exit $((failures > 0))
