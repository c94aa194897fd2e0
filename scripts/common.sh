# Shared by test.sh and run.sh: installs what the build needs on a fresh
# Debian machine, builds, and prepares Wine prefixes.
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD=${KESTRUNE_BUILD_DIR:-$ROOT/build}
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="

PACKAGES=(cmake make g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix binutils-mingw-w64
          googletest wine wine64 fonts-wine xvfb xauth x11-utils imagemagick python3
          fuse python3-fusepy)

ensure_packages() {
  local missing=()
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo=sudo
  $sudo apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
}

# build ARCH [cmake args...]: configures and builds build/ARCH with the
# toolchain of that architecture (i686 or x86_64).
build() {
  local arch=$1
  shift
  cmake -S "$ROOT" -B "$BUILD/$arch" -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/toolchain-$arch.cmake" "$@" >/dev/null
  cmake --build "$BUILD/$arch" -j "$(nproc)"
}

# new_prefix DIR: a throw-away Wine prefix, booted once, with a virtual
# desktop (top-level windows then close without Wine's 2 s wait on a bare X
# server).
new_prefix() {
  export WINEPREFIX=$1
  rm -rf "$WINEPREFIX"
  mkdir -p "$(dirname "$WINEPREFIX")"
  wineboot -i </dev/null >/dev/null 2>&1
  wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f </dev/null >/dev/null 2>&1
  wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1024x768 /f </dev/null >/dev/null 2>&1
  wineserver -w
}

# Starts the prefix's server and services with their output away from the
# caller's pipes, so that ctest does not wait for them after each test.
start_wineserver() {
  (wineserver -p </dev/null >/dev/null 2>&1 &)
  wine cmd /c exit </dev/null >/dev/null 2>&1
}

# start_wine_display PROBE...: inside an X server, starts the prefix's server
# and checks with PROBE that a window can be shown. Now and then a freshly
# made prefix brings its desktop up without the display driver, and no window
# can be created until the server restarts: restarted, three times at most.
start_wine_display() {
  local attempt
  for attempt in 1 2 3; do
    start_wineserver
    "$@" </dev/null >/dev/null 2>&1 && return 0
    echo "Wine has no working display (attempt $attempt): restarting its server"
    wineserver -k
    timeout 30 wineserver -w || true
  done
  return 1
}
