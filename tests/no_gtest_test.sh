#!/usr/bin/env bash
# Builds the source tree as a machine without GoogleTest would (CMake told
# not to find it) in a temporary folder: `make run` converts the sprite,
# `make install` installs, and `make test` fails with the one line that
# names the package the tests need.
# Exit status 77 (skipped) when make is missing, unless CI is set.
set -euo pipefail
src=$(cd "$1" && pwd)
# shellcheck source-path=SCRIPTDIR source=support/skip.sh
source "$(dirname "$0")/support/skip.sh"
command -v make >/dev/null 2>&1 || skip_unless_ci "make is not installed"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAILED: $*"; exit 1; }
# make's own variables from a calling make must not reach these runs.
mk() { env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL make --no-print-directory -C "$src" BUILD="$dir/build" JOBS=2 \
  CMAKE_FLAGS=-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON "$@"; }

mk run >"$dir/run.log" 2>&1 || { cat "$dir/run.log"; fail "make run failed without GoogleTest"; }
grep -qx 'db 255,0,255,0' "$dir/run.log" || { cat "$dir/run.log"; fail "make run printed no sprite"; }
[ ! -e "$dir/build/tests" ] || fail "the tests were built without GoogleTest"
echo "ok: make run builds and converts without GoogleTest"

mk install PREFIX="$dir/prefix" >"$dir/install.log" 2>&1 || { cat "$dir/install.log"; fail "make install failed"; }
"$dir/prefix/bin/bitloom" -ss -ostd -otxt -mask=mb "$src/examples/sprite.png" | head -n 1 | grep -qx 'db 255,0,255,0' ||
  fail "the installed program does not convert the sprite"
echo "ok: make install installs a working program without GoogleTest"

status=0
mk test >"$dir/test.log" 2>"$dir/test.err" || status=$?
[ "$status" -ne 0 ] || fail "make test passed with no tests built"
line=$(tail -n 1 "$dir/test.log")
[ "$line" = "The tests are not built: they need GoogleTest (Debian: apt-get install libgtest-dev), then run make test again" ] ||
  fail "make test said: '$line'"
echo "ok: make test says in one line that the tests need libgtest-dev"
