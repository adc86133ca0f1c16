#!/usr/bin/env bash
# check-launcher.sh FILE.desktop
# The launcher passes desktop-file-validate without any message (hints included), its icon is named
# after its id, and it starts one of the installed programs.
set -euo pipefail
file=$1
id=$(basename "$file" .desktop)
command -v desktop-file-validate >/dev/null || { echo "desktop-file-validate is missing (package desktop-file-utils)"; exit 1; }

messages=$(desktop-file-validate "$file" 2>&1) || { echo "$messages"; echo "FAIL: $file is invalid"; exit 1; }
[ -z "$messages" ] || { echo "$messages"; echo "FAIL: $file draws messages"; exit 1; }

value() { sed -n "s/^$1=//p" "$file"; }
failures=0
fail() { echo "FAIL: $file: $*"; failures=$((failures + 1)); }
[ "$(value Icon)" = "$id" ] || fail "Icon is '$(value Icon)', expected the id '$id'"
program=$(value Exec | cut -d' ' -f1)
case "$program" in
  scalewise | sortlane | pixhaul) ;;
  *) fail "Exec starts '$program', which is not an installed program" ;;
esac
[[ "$(value Categories)" == Graphics\;* ]] || fail "Categories does not start with Graphics"
# The two programs that open a folder or picture are offered for both in "Open with".
if [ "$program" != pixhaul ]; then
  for type in inode/directory image/jpeg image/png image/gif image/bmp image/jp2; do
    [[ ";$(value MimeType)" == *";$type;"* ]] || fail "MimeType lacks $type"
  done
  [[ "$(value Exec)" == *" %f" ]] || fail "Exec does not pass one file or folder (%f)"
fi
[ "$failures" -eq 0 ] && echo "ok: $file"
exit $((failures > 0))
