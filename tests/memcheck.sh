#!/usr/bin/env bash
# Runs bitloom under valgrind's memcheck on a few representative command
# lines (a good picture, corrupt pictures, a rejected argument, failed
# output); any leak or invalid access fails.
set -u
exe=$1
sprite=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cp "$sprite" "$dir/good.png"
head -c 60 "$sprite" >"$dir/cut.png"
printf 'not a png file at all' >"$dir/text.png"
# A CRC error: flip a bit of the IHDR width.
python3 - "$dir/good.png" "$dir/crc.png" <<'PY'
import sys
data = bytearray(open(sys.argv[1], "rb").read())
data[19] ^= 1
open(sys.argv[2], "wb").write(data)
PY

status=0
run() {
  expected=$1
  shift
  (cd "$dir" && valgrind --quiet --leak-check=full --show-leak-kinds=definite,indirect,possible --errors-for-leak-kinds=definite,indirect,possible \
      --error-exitcode=99 "$exe" -ss "$@" >/dev/null 2>"$dir/err")
  got=$?
  if [ "$got" != "$expected" ]; then
    echo "FAILED (status $got, expected $expected): bitloom -ss $*"
    cat "$dir/err"
    status=1
  else
    echo "ok: bitloom -ss $*"
  fi
}
run 0 good.png
run 0 -otxt -mask=mb -ohex -zz good.png good.asm
run 0 -ostd -otxt -usd good.png
run 2 cut.png
run 2 crc.png
run 2 text.png
run 1 good.png -bogus
run 2 good.png /dev/full
run 2 -size=200000,200000 good.png
exit $status
