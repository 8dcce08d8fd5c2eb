#!/usr/bin/env bash
# Cross-builds bitloom.exe for 64-bit Windows: build.sh [BUILD_DIR] [test]
#
# Fetches and builds the dependencies into BUILD_DIR/deps (once; later runs
# reuse them): libpng, static, from Debian's own source package, and
# GoogleTest from /usr/src/googletest. Then configures and builds the program
# and its tests with cmake/mingw-w64-x86_64.cmake, and checks that bitloom.exe
# imports no DLL beyond KERNEL32.dll and msvcrt.dll. With "test" it also runs
# the test suite under wine (headless, wine prefix BUILD_DIR/wineprefix).
# Whatever is missing is installed with apt-get (needs root; CI runs as root).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-build-windows}
action=${2:-build}
jobs=${JOBS:-4}
case $build in /*) ;; *) build=$root/$build ;; esac
deps=$build/deps
prefix=$deps/prefix
mingw=x86_64-w64-mingw32
# The libpng source version fetched first; when the archive no longer serves
# it, the newest one it serves is taken instead (and named in the log).
libpng_pin=${BITLOOM_LIBPNG_VERSION:-1.6.39-2+deb12u5}

log() { echo "-- windows: $*"; }

install_missing() {
  local need=()
  command -v cmake >/dev/null 2>&1 || need+=(cmake)
  command -v make >/dev/null 2>&1 || need+=(make)
  command -v $mingw-g++-posix >/dev/null 2>&1 || need+=(g++-mingw-w64-x86-64-posix)
  command -v $mingw-gcc-posix >/dev/null 2>&1 || need+=(gcc-mingw-w64-x86-64-posix)
  [ -f /usr/$mingw/lib/libz.a ] || need+=(libz-mingw-w64-dev)
  command -v dpkg-source >/dev/null 2>&1 || need+=(dpkg-dev)
  [ -f /usr/src/googletest/CMakeLists.txt ] || need+=(googletest)
  if [ "$action" = test ]; then
    # wine64 alone runs 64-bit programs headless; its preloader keeps the
    # address space free where wine needs it (without it, about one start in
    # a few thousand fails: "failed to map the shared user data").
    [ -x /usr/lib/wine/wine64 ] || need+=(wine64)
    [ -x /usr/lib/wine/wine64-preloader ] || need+=(wine64-preloader)
  fi
  [ ${#need[@]} -eq 0 ] && return
  log "installing: ${need[*]}"
  if [ "$(id -u)" != 0 ]; then
    echo "tools/windows/build.sh: missing packages (${need[*]}); install them as root" >&2
    exit 1
  fi
  apt-get update
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${need[@]}"
}

# apt-get with a private configuration in the build folder: the Debian source
# index is read there, so the machine's own apt sources stay as they are.
private_apt() {
  local apt=$deps/apt
  "apt-get" -o Dir::Etc::SourceList="$apt/sources.list" -o Dir::Etc::SourceParts="$apt/sources.list.d" \
    -o Dir::State::Lists="$apt/lists" -o Dir::Cache="$apt/cache" -o Debug::NoLocking=1 \
    -o APT::Sandbox::User="$(id -un)" "$@"
}

fetch_libpng_source() {
  local apt=$deps/apt codename mirror
  codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")
  mirror=${BITLOOM_DEBIAN_MIRROR:-http://deb.debian.org/debian}
  mkdir -p "$apt/sources.list.d" "$apt/lists/partial" "$apt/cache/archives/partial" "$deps/src"
  cat >"$apt/sources.list" <<SOURCES
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $mirror $codename main
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $mirror $codename-updates main
SOURCES
  log "reading the Debian source index ($mirror $codename)"
  private_apt update -qq
  rm -rf "$deps/src/libpng"
  mkdir -p "$deps/src/libpng"
  if (cd "$deps/src/libpng" && private_apt source -qq "libpng1.6=$libpng_pin") >"$deps/libpng-source.log" 2>&1; then
    :
  else
    log "libpng source $libpng_pin is no longer served; taking the archive's current one"
    (cd "$deps/src/libpng" && private_apt source -qq libpng1.6) >"$deps/libpng-source.log" 2>&1 ||
      { cat "$deps/libpng-source.log"; exit 1; }
  fi
  ls "$deps/src/libpng"/*.dsc | head -n 1 >"$deps/libpng-source.txt"
  log "libpng source package: $(basename "$(cat "$deps/libpng-source.txt")")"
}

build_libpng() {
  [ -f "$prefix/lib/libpng16.a" ] && return
  fetch_libpng_source
  local src
  src=$(find "$deps/src/libpng" -mindepth 1 -maxdepth 1 -type d -name 'libpng1.6-*' | head -n 1)
  log "building libpng from $src"
  cmake -S "$src" -B "$deps/build/libpng" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DPNG_SHARED=OFF -DPNG_STATIC=ON \
    -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF -DSKIP_INSTALL_PROGRAMS=ON -DSKIP_INSTALL_FILES=ON >/dev/null
  cmake --build "$deps/build/libpng" -j "$jobs" >/dev/null
  cmake --install "$deps/build/libpng" >/dev/null
}

build_googletest() {
  [ -f "$prefix/lib/libgtest.a" ] && return
  log "building GoogleTest from /usr/src/googletest"
  cmake -S /usr/src/googletest -B "$deps/build/googletest" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_GMOCK=OFF >/dev/null
  cmake --build "$deps/build/googletest" -j "$jobs" >/dev/null
  cmake --install "$deps/build/googletest" >/dev/null
}

check_imports() {
  local exe=$build/bitloom.exe dlls
  dlls=$($mingw-objdump -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p' | sort -u | tr '\n' ' ')
  log "bitloom.exe imports: $dlls"
  if [ "$dlls" != "KERNEL32.dll msvcrt.dll " ]; then
    echo "bitloom.exe must import only KERNEL32.dll and msvcrt.dll" >&2
    exit 1
  fi
}

install_missing
mkdir -p "$deps"
build_libpng
build_googletest
log "configuring $build"
cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DBITLOOM_WINDOWS_DEPS="$prefix" -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-Release}" \
  "-DCMAKE_CROSSCOMPILING_EMULATOR=$root/tools/windows/wine-run.sh;$build/wineprefix" ${CMAKE_FLAGS:-} >/dev/null
cmake --build "$build" -j "$jobs"
check_imports
if [ "$action" = test ]; then
  log "tests under wine"
  (cd "$build" && ctest --output-on-failure -j "$jobs")
fi
