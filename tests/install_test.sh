#!/usr/bin/env bash
# Installs the build into a temporary prefix (and again under DESTDIR) and
# runs the installed program.
set -eu
build=$1
sprite=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

cmake --install "$build" --prefix "$dir/prefix" >/dev/null
exe="$dir/prefix/bin/bitloom"
test -x "$exe"
test -f "$dir/prefix/share/man/man1/bitloom.1"
grep -q 'Bitloom 0\.0\.3' "$dir/prefix/share/man/man1/bitloom.1"
grep -q '^complete -F _bitloom bitloom' "$dir/prefix/share/bash-completion/completions/bitloom"
test -f "$dir/prefix/share/doc/bitloom/README.md"
grep -q 'MIT' "$dir/prefix/share/doc/bitloom/LICENSE"
"$exe" -ver | head -1 | grep -qx 'Bitloom : Tavrin v0.0.3'
"$exe" -ss -ostd -otxt -mask=mb "$sprite" | head -1 | grep -qx 'db 255,0,255,0'

DESTDIR="$dir/stage" cmake --install "$build" --prefix /opt/bitloom >/dev/null
test -x "$dir/stage/opt/bitloom/bin/bitloom"
test -f "$dir/stage/opt/bitloom/share/man/man1/bitloom.1"
test -f "$dir/stage/opt/bitloom/share/bash-completion/completions/bitloom"
echo "installed and ran"
