#!/usr/bin/env bash
# CI stage: the packages. Builds the Debian package from the Linux build
# folder and the zip from the Windows build folder with `make package`, shows
# what they hold, and runs their checks (dpkg-deb, dpkg -x, lintian, the
# unpacked programs) with CI set, so a missing tool fails instead of skipping.
# Installs what a fresh machine lacks (needs root, as CI runs).
set -euo pipefail
cd "$(dirname "$0")/.."
linux=${LINUX_BUILD:-build-ci}
windows=${WINDOWS_BUILD:-build-windows}
export CI=${CI:-true}
jobs=${JOBS:-$(nproc)}

need=()
command -v dpkg-shlibdeps >/dev/null 2>&1 || need+=(dpkg-dev)
command -v lintian >/dev/null 2>&1 || need+=(lintian)
command -v readelf >/dev/null 2>&1 || need+=(binutils)
command -v gzip >/dev/null 2>&1 || need+=(gzip)
if [ ${#need[@]} -gt 0 ]; then
  echo "-- packages: installing ${need[*]}"
  apt-get update
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${need[@]}"
fi

start=$(date +%s)
mkdir -p "$linux"
echo "-- packages: Debian package from $linux"
make package BUILD="$linux" JOBS="$jobs" CMAKE_FLAGS=-DBITLOOM_WERROR=ON >"$linux/package.log" 2>&1 ||
  { cat "$linux/package.log"; exit 1; }
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$linux/CMakeCache.txt")
deb="$linux/bitloom_${version}_$(dpkg --print-architecture).deb"
test -f "$deb"
dpkg-deb -f "$deb"
dpkg-deb -c "$deb"
status=0
report=$(lintian --fail-on error "$deb" 2>&1) || status=$?
grep -v 'running with root privileges' <<<"$report" || true
[ $status -eq 0 ] || { echo "lintian found errors (status $status)"; exit 1; }
echo "lintian: no errors"
ctest --test-dir "$linux" -R '^(Package|Completion|Install)\.' --no-tests=error --output-on-failure

if [ ! -x tools/windows/build.sh ]; then
  # Not a skipped check: this tree has no Windows build to package.
  echo "-- packages: no Windows cross build in this tree (tools/windows/build.sh); no zip built"
  echo "-- packages: $(basename "$deb") built and checked in $(($(date +%s) - start)) s"
  exit 0
fi
echo "-- packages: Windows zip from $windows"
# Reuses the Windows build when an earlier stage made it.
tools/windows/build.sh "$windows"
make package BUILD="$windows" JOBS="$jobs" >"$windows/package.log" 2>&1 ||
  { cat "$windows/package.log"; exit 1; }
zip="$windows/bitloom-$version-win64.zip"
test -f "$zip"
cmake -E tar tvf "$zip"
ctest --test-dir "$windows" -R '^Package\.' --no-tests=error --output-on-failure

echo "-- packages: $(basename "$deb") and $(basename "$zip") built and checked in $(($(date +%s) - start)) s"
