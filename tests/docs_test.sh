#!/usr/bin/env bash
# Checks that the manual page and README show what the program does: the
# rendered manual page gives the default lead text with its space and
# Makefile rules that work when copied from it; README's -mc= example picks a
# colour the bundled sprite has; README's fuzz commands create the corpus
# folders they use; README's screen lines of -order=rcs are the lines of
# -order=screen's output, as the program writes them.
#
# Usage: docs_test.sh SOURCE_DIR BUILD_DIR
# Exit status 77 means skipped (groff or make missing); in CI (the variable CI
# is non-empty) that is a failure.
set -euo pipefail
src=$(cd "$1" && pwd)
build=$(cd "$2" && pwd)
# shellcheck source-path=SCRIPTDIR source=support/skip.sh
source "$(dirname "$0")/support/skip.sh"
for tool in groff make; do
  command -v "$tool" >/dev/null 2>&1 || skip_unless_ci "$tool is not installed"
done
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAILED: $*"; exit 1; }

# The manual page as a reader sees it, without bold or underline.
groff -man -Tutf8 -P-cbou "$build/bitloom.1" >"$dir/page.txt" 2>"$dir/groff.err"
[ ! -s "$dir/groff.err" ] || fail "groff warns: $(cat "$dir/groff.err")"
grep -q '(default *"db ")' "$dir/page.txt" || fail "the default lead text is not shown as \"db \" with its space"
echo "ok: the manual page shows the default lead text \"db \""

# Its Makefile rules, copied as rendered: from the first rule to the line
# that ends the second one.
awk '/%\.asm:/ { on = 1 } on { print; if (/\$@/ && ++ends == 2) exit }' "$dir/page.txt" | sed 's/^[[:space:]]*//' >"$dir/rules.mk"
[ -s "$dir/rules.mk" ] || fail "no Makefile rules found in the manual page"
(cd "$dir" && touch pic.png && env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL make --no-print-directory -n -f rules.mk pic.asm pic.bin >make.out 2>&1) ||
  fail "the copied Makefile rules do not work: $(cat "$dir/make.out")"
[ "$(cat "$dir/make.out")" = "bitloom -ss -otxt -mask=mb pic.png pic.asm
bitloom -ss -obin -mask=mb pic.png pic.bin" ] || fail "the copied rules run: $(cat "$dir/make.out")"
echo "ok: the manual page's Makefile rules work when copied"

# README's -mc= example on the bundled sprite: some mask byte must be set, or
# the key colour is not in the sprite.
example=$(grep '^| `-mc=rgb`' "$src/README.md" | grep -o '`bitloom [^`]*`' | tr -d '`')
[ -n "$example" ] || fail "no -mc= example in README"
case $example in *" -mask=mb sprite.png") ;; *) fail "the -mc= example is no longer '... -mask=mb sprite.png': $example" ;; esac
cp "$src/examples/sprite.png" "$dir/sprite.png"
# shellcheck disable=SC2086  # the example is split into its words
(cd "$dir" && "$build/bitloom" -ss ${example#bitloom })
masks=$(od -An -v -tu1 "$dir/sprite.png.out" | tr -s ' ' '\n' | grep -v '^$' | awk 'NR % 2 == 1 && $1 != 0' | wc -l)
[ "$masks" -gt 0 ] || fail "README's example '$example' sets no mask bit: the sprite has no such colour"
echo "ok: README's -mc= example keys on a colour of the sprite ($masks mask bytes set)"

# README's fuzz commands: every corpus folder given to a fuzz target is made
# by an earlier mkdir.
awk '/^```sh/ { block = "" ; inside = 1; next } /^```/ { if (block ~ /fuzz_png/) printf "%s", block; inside = 0 } inside { block = block $0 "\n" }' \
  "$src/README.md" >"$dir/fuzz.sh"
grep -q 'fuzz_png' "$dir/fuzz.sh" || fail "no fuzz commands found in README"
made=""
runs=0
while read -r line; do
  case $line in
    "mkdir -p "*) made="$made ${line#mkdir -p } " ;;
    *fuzz/fuzz_*)
      folder=${line##* }
      case $made in *" $folder "*) ;; *) fail "README runs '$line' before creating $folder" ;; esac
      runs=$((runs + 1))
      ;;
  esac
done <"$dir/fuzz.sh"
[ "$runs" -gt 0 ] || fail "no run of a fuzz target found in README's fuzz commands"
echo "ok: README's fuzz commands create their corpus folders first ($runs runs)"

# README's screen lines for -order=rcs: line 64t + r + 8l of -order=screen's
# output is pixel row 64t + 8r + l. A picture with one white row at a time
# shows which output line holds it.
readme=$(tr '\n' ' ' <"$src/README.md" | tr -s ' ')
case $readme in *'its line 64t + r + 8l is pixel row 64t + 8r + l'*) ;;
  *) fail "README does not say which pixel row a screen line of -order=screen is" ;;
esac
command -v python3 >/dev/null 2>&1 || skip_unless_ci "python3 is not installed"
for row in 0 1 7 8 9 63 64 100 191; do
  python3 - "$row" "$dir/row.png" <<'PY'
import struct, sys, zlib
row, path = int(sys.argv[1]), sys.argv[2]
lines = b"".join(b"\0" + (b"\xff" if y == row else b"\0") * 256 for y in range(192))
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
open(path, "wb").write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 256, 192, 8, 0, 0, 0, 0))
                       + chunk(b"IDAT", zlib.compress(lines)) + chunk(b"IEND", b""))
PY
  "$build/bitloom" -ss -ostd -order=screen "$dir/row.png" >"$dir/row.scr"
  line=$(od -An -v -tu1 "$dir/row.scr" | tr -s ' ' '\n' | awk 'NF && $1 != 0 && !found { print int(n / 32); found = 1 } NF { n++ }')
  t=$((row / 64)) r=$((row % 64 / 8)) l=$((row % 8))
  [ "$line" = $((64 * t + r + 8 * l)) ] || fail "pixel row $row is screen line $line, not 64t + r + 8l = $((64 * t + r + 8 * l))"
done
echo "ok: README's screen lines of -order=rcs are the lines of -order=screen's output"
