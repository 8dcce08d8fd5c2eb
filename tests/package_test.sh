#!/usr/bin/env bash
# Builds the Debian package from the build folder, checks its control fields
# and file list with dpkg-deb, unpacks it into a temporary root with dpkg -x,
# runs the unpacked program and checks the package with lintian.
# Exit status 77 (skipped) when a Debian tool is missing, unless CI is set.
set -u
cpack=$1
build=$2
source=$3
version=$4
# shellcheck source-path=SCRIPTDIR source=support/skip.sh
source "$(dirname "$0")/support/skip.sh"
# shellcheck source-path=SCRIPTDIR source=support/readme_links.sh
source "$(dirname "$0")/support/readme_links.sh"

missing=()
for tool in dpkg dpkg-deb dpkg-shlibdeps lintian gzip readelf; do
    command -v "$tool" >/dev/null 2>&1 || missing+=("$tool")
done
if [ ${#missing[@]} -gt 0 ]; then
    skip_unless_ci "${missing[*]} not installed (apt-get install dpkg-dev lintian binutils)"
fi

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

arch=$(dpkg --print-architecture)
deb="$dir/out/bitloom_${version}_${arch}.deb"
if ! "$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$dir/out" >"$dir/cpack.log" 2>&1; then
    cat "$dir/cpack.log"
    echo "FAIL: cpack could not build the package"
    exit 1
fi
[ -f "$deb" ] || { ls "$dir/out"; echo "FAIL: no $(basename "$deb")"; exit 1; }

# Control fields.
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = bitloom ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)'"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture is '$(field Architecture)'"
[ -n "$(field Section)" ] || fail "no Section"
field Maintainer | grep -Eq '^[^<]+ <[^@> ]+@[^> ]+>$' || fail "Maintainer is '$(field Maintainer)'"
field Description | head -1 | grep -q 'ZX Spectrum' || fail "Description is '$(field Description | head -1)'"
[ "$(field Recommends)" = bash-completion ] || fail "Recommends is '$(field Recommends)', not bash-completion"
depends=$(field Depends)
for package in libpng16-16 zlib1g libc6; do
    # Each dependency is one whole name of the list, with or without a version.
    grep -Eq "(^|, )$package( \\([^)]*\\))?(,|$)" <<<"$depends" || fail "Depends '$depends' lacks $package"
    # ... and the name of a package this system really has.
    dpkg-query -W -f='${Status}\n' "$package" 2>/dev/null | grep -q 'install ok installed' ||
        fail "$package of Depends is no installed package here"
done

# File list: exactly these files, owned by root, with Debian's modes.
listing=$(dpkg-deb -c "$deb")
files=$(awk '$1 !~ /^d/ {print $1, $2, $6}' <<<"$listing" | sort)
expected=$(sort <<EOF
-rwxr-xr-x root/root ./usr/bin/bitloom
-rw-r--r-- root/root ./usr/share/bash-completion/completions/bitloom
-rw-r--r-- root/root ./usr/share/doc/bitloom/README.md
-rw-r--r-- root/root ./usr/share/doc/bitloom/changelog.gz
-rw-r--r-- root/root ./usr/share/doc/bitloom/copyright
-rw-r--r-- root/root ./usr/share/doc/bitloom/doc/images/bitmap.png
-rw-r--r-- root/root ./usr/share/doc/bitloom/doc/images/mask.png
-rw-r--r-- root/root ./usr/share/doc/bitloom/doc/images/photo.png
-rw-r--r-- root/root ./usr/share/doc/bitloom/doc/images/photo-bayer4.png
-rw-r--r-- root/root ./usr/share/doc/bitloom/doc/images/photo-count.png
-rw-r--r-- root/root ./usr/share/doc/bitloom/doc/images/photo-error.png
-rw-r--r-- root/root ./usr/share/doc/bitloom/doc/images/photo-floyd.png
-rw-r--r-- root/root ./usr/share/doc/bitloom/doc/images/photo-mono.png
-rw-r--r-- root/root ./usr/share/doc/bitloom/doc/images/sprite.png
-rw-r--r-- root/root ./usr/share/man/man1/bitloom.1.gz
EOF
)
if [ "$files" != "$expected" ]; then
    fail "file list differs:"
    diff <(echo "$expected") <(echo "$files")
fi
awk '$1 ~ /^d/ && ($1 != "drwxr-xr-x" || $2 != "root/root") {print}' <<<"$listing" | grep . &&
    fail "folders above are not root's with mode 0755"

# Unpacked into a temporary root: the program runs and converts.
root="$dir/root"
dpkg -x "$deb" "$root" || fail "dpkg -x failed"
exe="$root/usr/bin/bitloom"
"$exe" -ver | head -1 | grep -qx "Bitloom : Tavrin v$version" || fail "unpacked -ver says '$("$exe" -ver | head -1)'"
first=$("$exe" -ss -ostd -otxt -mask=mb "$source/examples/sprite.png" | head -1)
[ "$first" = 'db 255,0,255,0' ] || fail "unpacked program converts the sprite's first row to '$first'"
"$exe" -ss -obin -mask=mb "$source/examples/sprite.png" "$dir/sprite.bin" || fail "unpacked -obin run failed"
[ "$(wc -c <"$dir/sprite.bin")" -eq 64 ] || fail "sprite.bin has $(wc -c <"$dir/sprite.bin") bytes, not 16 rows of 2 x 2"
# readelf's status is checked apart: a program it cannot read has no .symtab either.
sections=$(readelf -S "$exe") || fail "readelf cannot read the packaged program"
grep -q '\.symtab' <<<"$sections" && fail "the packaged program is not stripped"

# The documents.
zcat "$root/usr/share/man/man1/bitloom.1.gz" | grep -q "Bitloom $version" || fail "manual page lacks the version"
zcat "$root/usr/share/doc/bitloom/changelog.gz" | head -1 | grep -q "^bitloom ($version) " ||
    fail "changelog does not start with $version"
grep -q 'Copyright (c) 2026 the Bitloom developers' "$root/usr/share/doc/bitloom/copyright" || fail "copyright lacks the notice"
grep -q 'MIT' "$root/usr/share/doc/bitloom/copyright" || fail "copyright does not name the licence"
tail -c "$(wc -c <"$source/LICENSE")" "$root/usr/share/doc/bitloom/copyright" | cmp -s - "$source/LICENSE" ||
    fail "copyright does not end with the text of LICENSE"
cmp -s "$source/packaging/bitloom.bash" "$root/usr/share/bash-completion/completions/bitloom" ||
    fail "the completion is not packaging/bitloom.bash"
broken=$(broken_readme_links "$root/usr/share/doc/bitloom/README.md") ||
    fail "the packaged README links to what the package lacks: $broken"

# lintian: no errors (warnings are shown for the log).
lintian --fail-on error "$deb" >"$dir/lintian.log" 2>&1
status=$?
grep -v 'running with root privileges' "$dir/lintian.log"
[ $status -eq 0 ] || fail "lintian failed with status $status"
grep -q '^E: ' "$dir/lintian.log" && fail "lintian reports errors"

if [ $failures -gt 0 ]; then
    echo "$failures package checks failed"
    exit 1
fi
echo "package $(basename "$deb") checked: fields, files, unpacked run, lintian"
