#!/usr/bin/env bash
# Runs bitloom under valgrind's memcheck on a few representative command
# lines (a good picture, corrupt pictures, a rejected argument, failed
# output); any leak or invalid access fails, and so does a wrong status or a
# wrong error line.
#
# Usage: memcheck.sh BITLOOM SPRITE FIXTURES plain|sanitized, where FIXTURES is
# the folder of generated pictures (tests/support/make_fixtures).
# Exit status 77 means skipped: valgrind is missing, or the program was built
# with the sanitizers, whose runtime cannot run under valgrind. In CI (the
# variable CI is non-empty) a missing valgrind is a failure.
set -euo pipefail
exe=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
sprite=$2
fixtures=$3
if [ "$4" = sanitized ]; then
  echo "skipped: a sanitized build cannot run under valgrind (its memcheck runs in the plain build)"
  exit 77
fi
# shellcheck source-path=SCRIPTDIR source=support/skip.sh
source "$(dirname "$0")/support/skip.sh"
command -v valgrind >/dev/null 2>&1 || skip_unless_ci "valgrind is not installed"

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cp "$sprite" "$dir/good.png"
# Grey, grey+alpha and RGB rows of 7 pixels, which libpng allocates to their
# exact length: a copy that reads past a row end is an invalid read.
for kind in 0 4 2; do
  cp "$fixtures/fixture-$kind-8-0.png" "$dir/fixture-$kind.png"
done
head -c 60 "$sprite" >"$dir/cut.png"
printf 'not a png file at all' >"$dir/text.png"
# A CRC error: flip the low bit of the IHDR width (byte 19), CRC left as it was.
cp "$sprite" "$dir/crc.png"
byte=$(od -An -tu1 -j19 -N1 "$sprite" | tr -d ' ')
printf "\\$(printf %o $((byte ^ 1)))" | dd of="$dir/crc.png" bs=1 seek=19 conv=notrunc status=none
cmp -s "$sprite" "$dir/crc.png" && { echo "FAILED: the CRC fixture equals the sprite"; exit 1; }

# run STATUS 'ERROR LINE' ARGS...: the exit status and the whole of standard
# error must be as given (an empty error text for a clean run; valgrind's
# reports land there too).
run() {
  local expected=$1 message=$2 got=0
  shift 2
  (cd "$dir" && valgrind --quiet --partial-loads-ok=no --leak-check=full --show-leak-kinds=definite,indirect,possible \
    --errors-for-leak-kinds=definite,indirect,possible --error-exitcode=99 \
    "$exe" -ss "$@" >/dev/null 2>"$dir/err") || got=$?
  if [ "$got" != "$expected" ] || [ "$(cat "$dir/err")" != "$message" ]; then
    echo "FAILED (status $got, expected $expected; error text expected: '$message'): bitloom -ss $*"
    cat "$dir/err"
    exit 1
  fi
  echo "ok: bitloom -ss $*"
}
run 0 '' good.png
run 0 '' -otxt -mask=mb -ohex -zz good.png good.asm
run 0 '' -ostd -otxt -usd good.png
run 0 '' -frames=4,4 -shift=2 -unique -map=good.map -oc good.png good.c
run 2 'Error accessing file "nodir/good.map"' -frames=4,4 -unique -map=nodir/good.map good.png
for kind in 0 4 2; do
  run 0 '' -mask=mb fixture-$kind.png
done
run 2 'Error in pnglib: Read Error' cut.png
run 2 'Error in pnglib: IHDR: CRC error' crc.png
run 2 'Error with input file: "text.png" is not a PNG file.' text.png
run 2 'Error accessing file "missing.png"' missing.png
run 1 'Error with parameter 3: -bogus' good.png -bogus
run 2 'Error writing file "/dev/full"' good.png /dev/full
run 2 'Error allocating image memory: a picture of 200000 by 200000 pixels needs 159 GiB' -size=200000,200000 good.png
test -s "$dir/good.asm" || { echo "FAILED: good.asm was not written"; exit 1; }
test -s "$dir/good.map" || { echo "FAILED: good.map was not written"; exit 1; }
echo "all memcheck runs passed"
