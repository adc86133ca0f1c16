#!/usr/bin/env bash
# check-manual.sh PAGE.1
# The page formats without a single warning from man, groff or the macros, and has the sections
# a reader looks for.
set -euo pipefail
page=$1
command -v man >/dev/null || { echo "man is missing (package man-db)"; exit 1; }

warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null) ||
  { echo "$warnings"; echo "FAIL: man could not format $page"; exit 1; }
[ -z "$warnings" ] || { echo "$warnings"; echo "FAIL: $page draws warnings"; exit 1; }

failures=0
for section in NAME SYNOPSIS DESCRIPTION "EXIT STATUS"; do
  grep -q "^\.SH \"\?$section\"\?$" "$page" || { echo "FAIL: $page lacks the section $section"; failures=$((failures + 1)); }
done
[ "$failures" -eq 0 ] && echo "ok: $page"
exit $((failures > 0))
