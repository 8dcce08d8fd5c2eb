#!/usr/bin/env bash
# Runs a Windows program under wine, headless: wine-run.sh PREFIX PROGRAM ARGS...
# PREFIX is the wine prefix folder (made on first use, once, under a lock, so
# that parallel test runs share it). No X display is used, wine's own messages
# are silenced, and the exit status is the program's.
set -euo pipefail
prefix=$1
shift
unset DISPLAY WAYLAND_DISPLAY
export WINEPREFIX=$prefix WINEDEBUG=-all
# No Mono or Gecko: nothing here needs .NET or HTML, and their installers
# would wait for a click.
export WINEDLLOVERRIDES="mscoree,mshtml="
wine=${BITLOOM_WINE:-}
if [ -z "$wine" ]; then
  for candidate in /usr/lib/wine/wine64 wine64 wine; do
    if command -v "$candidate" >/dev/null 2>&1; then
      wine=$candidate
      break
    fi
  done
fi
if [ -z "$wine" ]; then
  echo "wine-run.sh: no wine64 or wine found (apt-get install wine64)" >&2
  exit 127
fi
if [ ! -f "$prefix/system.reg" ]; then
  mkdir -p "$(dirname "$prefix")"
  (
    flock 9
    if [ ! -f "$prefix/system.reg" ]; then
      "$wine" wineboot --init >/dev/null 2>&1 || true
      "${wine%64}server" -w 2>/dev/null || wineserver -w 2>/dev/null || true
    fi
  ) 9>"$prefix.lock"
fi
exec "$wine" "$@"
