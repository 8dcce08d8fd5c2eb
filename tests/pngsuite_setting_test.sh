#!/usr/bin/env bash
# The PngSuite folder as the build finds it (cmake/PngSuite.cmake): a build
# folder configured before ../shared/pngsuite existed beside the source tree
# finds it once it appears; a folder named with -DBITLOOM_PNGSUITE_DIR= is
# taken instead, and an empty one goes back to the folder beside the tree.
#
# Usage: pngsuite_setting_test.sh SOURCE_DIR
# Exit status 77 means skipped (cmake missing); in CI that is a failure.
set -euo pipefail
src=$(cd "$1" && pwd)
# shellcheck source-path=SCRIPTDIR source=support/skip.sh
source "$(dirname "$0")/support/skip.sh"
command -v cmake >/dev/null 2>&1 || skip_unless_ci "cmake is not installed"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAILED: $*"; exit 1; }

# A project that takes the setting as the tests do and writes down what it
# found, in a tree of its own with room for shared/ beside it.
mkdir -p "$dir/tree/project" "$dir/other"
cat >"$dir/tree/project/CMakeLists.txt" <<END
cmake_minimum_required(VERSION 3.16)
project(probe NONE)
include("$src/cmake/PngSuite.cmake")
file(WRITE "\${PROJECT_BINARY_DIR}/found.txt" "\${BITLOOM_PNGSUITE}")
END
configure() {
  cmake -S "$dir/tree/project" -B "$dir/build" "$@" >"$dir/cmake.log" 2>&1 || { cat "$dir/cmake.log"; fail "cmake failed"; }
  cat "$dir/build/found.txt"
}

[ -z "$(configure)" ] || fail "a folder was found before there was one"
mkdir -p "$dir/tree/shared/pngsuite"
found=$(configure)
[ "$found" = "$dir/tree/shared/pngsuite" ] || fail "the same build folder found '$found' once the folder appeared"
echo "ok: a build folder made without ../shared/pngsuite finds it once it appears"

found=$(configure -DBITLOOM_PNGSUITE_DIR="$dir/other")
[ "$found" = "$dir/other" ] || fail "-DBITLOOM_PNGSUITE_DIR= gave '$found'"
found=$(configure)
[ "$found" = "$dir/other" ] || fail "the named folder was not kept: '$found'"
found=$(configure -DBITLOOM_PNGSUITE_DIR=)
[ "$found" = "$dir/tree/shared/pngsuite" ] || fail "an empty setting gave '$found'"
echo "ok: a named folder is kept until the setting is emptied again"
