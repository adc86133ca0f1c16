#!/usr/bin/env bash
# The one entry script: ./do deps | build | run NAME [ARGS...] | test | bench | fuzz [SECONDS] |
# install [PREFIX] | package | screenshots
set -euo pipefail
cd "$(dirname "$0")"
ROOT=$PWD
BUILD=${BUILD_DIR:-$ROOT/build}

# The Debian packages the build, the tests and the programs need.
PACKAGES=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-webengine-dev qt6-svg-dev
  libjpeg-dev libopenjp2-7-dev libopenjp2-tools libpng-dev libgif-dev zlib1g-dev
  libcurl4-openssl-dev libpugixml-dev libcpp-httplib-dev libemf2svg-dev libexiv2-dev
  libgtest-dev libbenchmark-dev xvfb xauth
  librsvg2-bin desktop-file-utils appstream man-db dpkg-dev
)
# What the benchmarks compare against.
PEER_PACKAGES=(imagemagick libvips-tools curl time)

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

install_missing() {
  local missing=()
  local package
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
      missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  as_root apt-get update -qq
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
}

deps() { install_missing "${PACKAGES[@]}"; }

build() {
  deps
  cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$BUILD"
}

run() {
  local name=${1:-}
  case "$name" in
    scalewise | sortlane | pixhaul | fake-photo-service) ;;
    "") echo "usage: ./do run scalewise|sortlane|pixhaul|fake-photo-service [ARGS...]" >&2; exit 2 ;;
    *) echo "unknown program: $name (known: scalewise sortlane pixhaul fake-photo-service)" >&2; exit 2 ;;
  esac
  shift
  build
  # Qt WebEngine refuses to start its sandbox as root.
  if [ "$(id -u)" -eq 0 ]; then export QTWEBENGINE_DISABLE_SANDBOX=1; fi
  exec "$BUILD/bin/$name" "$@"
}

test_all() {
  build
  # Tests never touch the real user's files: a private HOME and XDG folders for the run.
  home=$(mktemp -d)
  trap 'rm -rf "${home:-}"' EXIT
  mkdir -p "$home/config" "$home/data" "$home/cache" "$home/runtime"
  chmod 700 "$home/runtime"
  HOME=$home XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data XDG_CACHE_HOME=$home/cache \
    XDG_RUNTIME_DIR=$home/runtime QT_QPA_PLATFORM=offscreen QTWEBENGINE_DISABLE_SANDBOX=1 \
    ctest --test-dir "$BUILD" --output-on-failure -j "$(nproc)"
}

bench() {
  build
  install_missing "${PEER_PACKAGES[@]}"
  "$BUILD/bin/benchmarks" "$@"
  "$ROOT/bench/peers.sh" "$BUILD/bin/scalewise"
}

# Fuzzing in build-fuzz (clang, libFuzzer, ASan+UBSan). Each fuzz target runs SECONDS (default 60)
# from a corpus seeded with small generated files and ../shared/corpus when present; inputs that
# make a target fail are kept in fuzz/regressions/<target>/ and replayed by the normal tests.
fuzz() {
  local seconds=${1:-60}
  local build=$ROOT/build-fuzz
  local shared=$ROOT/../shared/corpus
  deps
  install_missing clang libclang-rt-14-dev
  CC=clang CXX=clang++ cmake -S "$ROOT" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQUARN_FUZZ=ON \
    "-DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer" \
    "-DCMAKE_EXE_LINKER_FLAGS=-fsanitize=address,undefined" >/dev/null
  cmake --build "$build" --target fuzz_targets -j 2
  local target name corpus regressions
  for target in "$build"/bin/Fuzz*; do
    name=$(basename "$target")
    case "$name" in *Seeds) continue ;; esac
    corpus=$build/fuzz-corpus/$name
    regressions=$ROOT/fuzz/regressions/$name
    mkdir -p "$corpus" "$regressions"
    if [ -x "$build/bin/${name}Seeds" ]; then
      if [ -d "$shared" ]; then "$build/bin/${name}Seeds" "$corpus" "$shared"; else "$build/bin/${name}Seeds" "$corpus"; fi
    fi
    echo "Fuzzing $name for $seconds s"
    (cd "$build" && QT_QPA_PLATFORM=offscreen "$target" -max_total_time="$seconds" -jobs=1 \
      -timeout=20 -rss_limit_mb=2560 -artifact_prefix="$regressions/" "$corpus" "$regressions") || true
    # With -jobs the fuzzing runs in a worker whose output goes to fuzz-0.log.
    mv -f "$build/fuzz-0.log" "$build/fuzz-$name.log" 2>/dev/null || true
    grep -E '^(Done|==[0-9]+==ERROR|SUMMARY)' "$build/fuzz-$name.log" || true
  done
  echo "Inputs kept as regressions:"
  ls -l "$ROOT"/fuzz/regressions/*/ 2>/dev/null || true
}

# Installs the programs, tools, launchers, icons, metainfo and manual pages under PREFIX.
install_into() {
  local prefix=${1:-/usr/local}
  build
  if [ -w "$(dirname "$prefix")" ] || [ -w "$prefix" ]; then
    cmake --install "$BUILD" --prefix "$prefix"
  else
    as_root cmake --install "$BUILD" --prefix "$prefix"
  fi
}

# Builds the Debian package (installs under /usr) into build/package/.
package() {
  build
  (cd "$BUILD" && cpack -G DEB -B "$BUILD/package")
  ls "$BUILD"/package/*.deb
}

# Pictures of each program's main page for the README, made under a private X server.
screenshots() {
  build
  install_missing xvfb xauth imagemagick xdotool
  xvfb-run -a -s "-screen 0 1280x860x24" "$ROOT/tools/screenshots.sh" "$BUILD/bin" "$ROOT/docs/screenshots"
}

command=${1:-}
[ $# -gt 0 ] && shift
case "$command" in
  deps) deps ;;
  build) build ;;
  run) run "$@" ;;
  test) test_all ;;
  bench) bench "$@" ;;
  fuzz) fuzz "$@" ;;
  install) install_into "$@" ;;
  screenshots) screenshots ;;
  package) package ;;
  *) echo "usage: ./do deps | build | run NAME [ARGS...] | test | bench | fuzz [SECONDS] | install [PREFIX] | package | screenshots" >&2; exit 2 ;;
esac
