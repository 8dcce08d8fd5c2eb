#!/usr/bin/env bash
# Installs the build into a temporary prefix (and again under DESTDIR) and
# runs the installed program: its banner, a conversion and an error line.
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=support/readme_links.sh
source "$(dirname "$0")/support/readme_links.sh"
build=$1
sprite=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

# check NAME STATUS 'FIRST OUTPUT LINE' 'ERROR TEXT' COMMAND...: the status,
# the first line of standard output and the whole of standard error.
check() {
  local name=$1 status=$2 line=$3 message=$4 got=0
  shift 4
  "$@" >"$dir/out" 2>"$dir/err" || got=$?
  local first
  first=$(head -n 1 "$dir/out")
  if [ "$got" != "$status" ] || [ "$first" != "$line" ] || [ "$(cat "$dir/err")" != "$message" ]; then
    echo "FAILED: $name: status $got (expected $status), first line '$first' (expected '$line')"
    echo "error text: '$(cat "$dir/err")' (expected '$message')"
    exit 1
  fi
  echo "ok: $name"
}

cmake --install "$build" --prefix "$dir/prefix" >/dev/null
exe="$dir/prefix/bin/bitloom"
test -x "$exe"
test -f "$dir/prefix/share/man/man1/bitloom.1"
grep -q 'Bitloom 0\.0\.3' "$dir/prefix/share/man/man1/bitloom.1"
grep -q '^complete -F _bitloom bitloom' "$dir/prefix/share/bash-completion/completions/bitloom"
test -f "$dir/prefix/share/doc/bitloom/README.md"
grep -q 'MIT' "$dir/prefix/share/doc/bitloom/LICENSE"
if ! broken=$(broken_readme_links "$dir/prefix/share/doc/bitloom/README.md"); then
  echo "FAILED: the installed README links to what is not installed: $broken"
  exit 1
fi
check "banner" 0 'Bitloom : Tavrin v0.0.3' '' "$exe" -ver
check "conversion" 0 'db 255,0,255,0' '' "$exe" -ss -ostd -otxt -mask=mb "$sprite"
check "missing input" 2 '' "Error accessing file \"$dir/missing.png\"" "$exe" -ss "$dir/missing.png"

DESTDIR="$dir/stage" cmake --install "$build" --prefix /opt/bitloom >/dev/null
test -x "$dir/stage/opt/bitloom/bin/bitloom"
test -f "$dir/stage/opt/bitloom/share/man/man1/bitloom.1"
test -f "$dir/stage/opt/bitloom/share/bash-completion/completions/bitloom"
check "staged banner" 0 'Bitloom : Tavrin v0.0.3' '' "$dir/stage/opt/bitloom/bin/bitloom" -ver
echo "installed and ran"
