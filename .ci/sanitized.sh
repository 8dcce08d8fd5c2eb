#!/usr/bin/env bash
# CI stage: builds and runs the tests under AddressSanitizer and
# UndefinedBehaviorSanitizer with one compiler, then proves that the build
# really was sanitized: the CMake cache says so, every object of the program's
# code calls the sanitizer checks, and the programs start the ASan runtime.
#
# Usage: .ci/sanitized.sh COMPILER BUILD [CMAKE FLAG...]
#   COMPILER is g++ or clang++; extra CMake flags follow the build folder.
set -euo pipefail
cd "$(dirname "$0")/.."
compiler=$1
build=$2
shift 2
case $compiler in
  g++) id=GNU ;;
  clang++) id=Clang ;;
  *) echo "unknown compiler $compiler"; exit 1 ;;
esac

ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 CXX=$compiler \
  make test BUILD="$build" SANITIZE=1 JOBS="${JOBS:-$(nproc)}" CMAKE_FLAGS="-DBITLOOM_WERROR=ON $*"

fail() { echo "NOT SANITIZED ($build): $*"; exit 1; }
grep -qx 'BITLOOM_SANITIZE:BOOL=ON' "$build/CMakeCache.txt" || fail "the cache has BITLOOM_SANITIZE off"
grep -q "CMAKE_CXX_COMPILER_ID \"$id\"" "$build"/CMakeFiles/*/CMakeCXXCompiler.cmake ||
  fail "not built with $compiler"
objects=0
while IFS= read -r object; do
  symbols=$(nm "$object")
  grep -q ' U __asan_' <<<"$symbols" || fail "$object has no AddressSanitizer checks"
  grep -q ' U __ubsan_handle_' <<<"$symbols" || fail "$object has no UndefinedBehaviorSanitizer checks"
  objects=$((objects + 1))
done < <(find "$build/CMakeFiles/bitloom_core.dir" -name '*.o')
[ "$objects" -gt 0 ] || fail "no objects of the program's code found"
for run in "bitloom -ver" "tests/bitloom_tests --gtest_list_tests" "tests/fuzz_png_replay $build/CMakeCache.txt"; do
  banner=$(ASAN_OPTIONS=help=1 "$build/"$run 2>&1 >/dev/null || true)
  grep -q 'Available flags for AddressSanitizer' <<<"$banner" || fail "${run%% *} does not start the ASan runtime"
done
# The extra options took effect too.
for flag in "$@"; do
  case $flag in
    -D*=ON)
      name=${flag#-D}
      name=${name%=ON}
      grep -qx "$name:BOOL=ON" "$build/CMakeCache.txt" || fail "the cache has $name off"
      if [ "$name" = BITLOOM_PORTABLE_PIXELS ]; then
        grep -q -- '-DBITLOOM_PORTABLE_PIXELS' "$build/CMakeFiles/bitloom_core.dir/flags.make" ||
          fail "the pixel copy is not built portable"
      fi
      if [ "$name" = BITLOOM_WITHOUT_SSE2 ]; then
        grep -q -- '-U__SSE2__' "$build/CMakeFiles/bitloom_core.dir/flags.make" ||
          fail "the code is built with SSE2"
        # And the packer really took its eight-byte path: no SSE2 compare
        # of bytes left in its object (this build does not vectorize).
        packer="$build/CMakeFiles/bitloom_core.dir/src/pack/Zx0Packer.cpp.o"
        [ -f "$packer" ] || fail "no object of the packer found"
        objdump -d "$packer" >"$build/packer.s"
        if grep -q 'pmovmskb' "$build/packer.s"; then fail "the packer still uses SSE2"; fi
      fi
      ;;
  esac
done
echo "sanitized with $compiler: $objects objects carry ASan and UBSan checks; the programs run the ASan runtime"
