#!/usr/bin/env bash
# check-manual-options.sh PAGE.1 SOURCE.cpp
# Every option of the option table in SOURCE (entries written {"--name", ...}) appears in the
# manual page, where hyphens are written \-.
set -euo pipefail
page=$1
source=$2
options=$(grep -o '{"--[a-z-]*"' "$source" | tr -d '{"' | sort -u)
[ -n "$options" ] || { echo "FAIL: no option table found in $source"; exit 1; }
failures=0
for option in $options; do
  grep -qF -- "${option//-/\\-}" "$page" || { echo "FAIL: $page does not document $option"; failures=$((failures + 1)); }
done
[ "$failures" -eq 0 ] && echo "ok: $(echo "$options" | wc -l) options documented in $page"
exit $((failures > 0))
