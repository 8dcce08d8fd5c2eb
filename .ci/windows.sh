#!/usr/bin/env bash
# CI stage for the Windows build: cross-builds bitloom.exe and its tests
# (tools/windows/build.sh, which installs what is missing), runs the suite
# under wine, then converts the fixture corpus with a spread of switches with
# both the Linux build (LINUX_BUILD, built here when missing) and the Windows
# build and requires the same bytes (text compared after CR LF -> LF).
# .ci/windows.sh [LINUX_BUILD]
set -euo pipefail
cd "$(dirname "$0")/.."
linux=${1:-build-ci}
windows=${WINDOWS_BUILD:-build-windows}
started=$(date +%s)

echo "== Windows build, tests under wine"
fixtures=$linux/tests/fuzz-corpus/png
if [ ! -x "$linux/bitloom" ] || [ ! -f "$fixtures.stamp" ]; then
  make build BUILD="$linux" CMAKE_FLAGS=-DBITLOOM_WERROR=ON
fi
JOBS=${JOBS:-4} CMAKE_FLAGS=-DBITLOOM_WERROR=ON tools/windows/build.sh "$windows" test

echo "== Windows build against the Linux build"
compare=$windows/compare
rm -rf "$compare"
mkdir -p "$compare/corpus"
# The fixture corpus the Linux build wrote (tests/CMakeLists.txt).
cp "$fixtures"/*.png "$compare/corpus/"
cp examples/*.png "$compare/corpus/"
pictures=("$compare/corpus")
[ -d ../shared/pngsuite ] && pictures+=(../shared/pngsuite)
JOBS=${JOBS:-4} python3 tests/windows/compare.py "$linux/bitloom" "$windows/bitloom.exe" "$compare" "${pictures[@]}"

echo "== Windows stage took $(($(date +%s) - started)) s"
