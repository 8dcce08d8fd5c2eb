#!/usr/bin/env bash
# Builds the Windows zip from a Windows build folder, checks that it holds
# exactly the program, README.md, LICENSE and README's pictures in one folder,
# unpacks it and runs the unpacked program (through the emulator, such as
# wine, when one is given after the fixed arguments).
# Exit status 77 (skipped) when the program cannot be run here, unless CI is set.
set -u
cpack=$1
build=$2
source=$3
version=$4
objdump=$5
shift 5
emulator=("$@")
# shellcheck source-path=SCRIPTDIR source=support/skip.sh
source "$(dirname "$0")/support/skip.sh"

if [ ${#emulator[@]} -eq 0 ] && [ "$(uname -s)" = Linux ]; then
    skip_unless_ci "no emulator configured to run bitloom.exe (CMAKE_CROSSCOMPILING_EMULATOR)"
fi

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

name="bitloom-$version-win64"
zip="$dir/out/$name.zip"
if ! "$cpack" -G ZIP --config "$build/CPackConfig.cmake" -B "$dir/out" >"$dir/cpack.log" 2>&1; then
    cat "$dir/cpack.log"
    echo "FAIL: cpack could not build the zip"
    exit 1
fi
[ -f "$zip" ] || { ls "$dir/out"; echo "FAIL: no $name.zip"; exit 1; }

# Exactly one folder holding the program, its two documents and README's pictures.
files=$(cd "$dir" && cmake -E tar tf "$zip" | grep -v '/$' | LC_ALL=C sort | paste -sd' ')
expected="$name/LICENSE $name/README.md $name/bitloom.exe"
expected="$expected $name/doc/images/bitmap.png $name/doc/images/mask.png $name/doc/images/photo-bayer4.png"
expected="$expected $name/doc/images/photo-count.png $name/doc/images/photo-error.png $name/doc/images/photo-floyd.png"
expected="$expected $name/doc/images/photo-mono.png $name/doc/images/photo.png $name/doc/images/sprite.png"
[ "$files" = "$expected" ] || fail "the zip holds [$files], expected [$expected]"

mkdir "$dir/unpacked"
(cd "$dir/unpacked" && cmake -E tar xf "$zip") || fail "the zip does not unpack"
cmp -s "$dir/unpacked/$name/README.md" "$source/README.md" || fail "README.md is not the source's"
cmp -s "$dir/unpacked/$name/LICENSE" "$source/LICENSE" || fail "LICENSE is not the source's"
exe="$dir/unpacked/$name/bitloom.exe"
if [ -n "$objdump" ]; then
    "$objdump" -t "$exe" 2>&1 | grep -q 'no symbols' || fail "bitloom.exe is not stripped"
elif [ -n "${CI:-}" ]; then
    fail "no objdump (CMAKE_OBJDUMP) to check that bitloom.exe is stripped"
else
    echo "not checked: that bitloom.exe is stripped (no objdump, CMAKE_OBJDUMP)"
fi

# The unpacked program runs: its version line (the platform ends text lines
# with CR LF) and a raw conversion of the bundled sprite.
line=$("${emulator[@]}" "$exe" -ver | head -1 | tr -d '\r')
[ "$line" = "Bitloom : Tavrin v$version" ] || fail "unpacked -ver says '$line'"
cp "$source/examples/sprite.png" "$dir/sprite.png"
(cd "$dir" && "${emulator[@]}" "$exe" -ss -obin -mask=mb sprite.png sprite.bin) || fail "unpacked -obin run failed"
# Mask then bitmap at each of the two positions of a row; the top row is see-through.
[ "$(od -An -tx1 -N4 "$dir/sprite.bin" | tr -d ' ')" = ff00ff00 ] || fail "sprite.bin starts with the wrong bytes"
[ "$(wc -c <"$dir/sprite.bin")" -eq 64 ] || fail "sprite.bin has $(wc -c <"$dir/sprite.bin") bytes, not 16 rows of 2 x 2"

if [ $failures -gt 0 ]; then
    echo "$failures zip checks failed"
    exit 1
fi
echo "package $name.zip checked: files, unpacked run"
