#!/usr/bin/env bash
# check-debian-package.sh BUILD_DIR
# Builds the Debian package into a temporary folder and reads it back: the programs and the
# desktop files lie under /usr, the stand-in photo service is not packaged, and the dependencies
# computed by dpkg-shlibdeps name the C library and Qt.
set -euo pipefail
build=$1
for tool in cpack dpkg-deb dpkg-shlibdeps; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (packages cmake, dpkg-dev)"; exit 1; }
done
output=$(mktemp -d)
trap 'rm -rf "$output"' EXIT

(cd "$build" && cpack -G DEB -B "$output" >"$output/cpack.log" 2>&1) || { cat "$output/cpack.log"; exit 1; }
packages=("$output"/*.deb)
[ ${#packages[@]} -eq 1 ] && [ -f "${packages[0]}" ] || { echo "FAIL: expected one .deb in $output"; ls "$output"; exit 1; }
package=${packages[0]}

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
contents=$(dpkg-deb -c "$package" | awk '{print $NF}')
for file in ./usr/bin/scalewise ./usr/bin/sortlane ./usr/bin/pixhaul ./usr/bin/picinfo ./usr/bin/resample \
  ./usr/share/applications/org.lumora.Scalewise.desktop ./usr/share/metainfo/org.lumora.Sortlane.metainfo.xml \
  ./usr/share/icons/hicolor/48x48/apps/org.lumora.Pixhaul.png ./usr/share/man/man1/scalewise.1; do
  grep -qxF "$file" <<<"$contents" || fail "the package lacks $file"
done
grep -q 'fake-photo-service' <<<"$contents" && fail "the package holds the stand-in photo service"
grep -qv '^\./usr/' <<<"$(grep -v '^\./$' <<<"$contents")" && fail "the package installs outside /usr"

[ "$(dpkg-deb -f "$package" Package)" = lumora-picture-tools ] || fail "the package is not named lumora-picture-tools"
depends=$(dpkg-deb -f "$package" Depends)
echo "Depends: $depends"
for library in libc6 libqt6core6 libqt6widgets6 libqt6webenginewidgets6 libcurl4 libjpeg62-turbo; do
  [[ "$depends" =~ (^|, )$library( |,|$) ]] || fail "Depends does not name $library"
done
[ "$failures" -eq 0 ] && echo "ok: $(basename "$package")"
exit $((failures > 0))
