#!/usr/bin/env bash
# Builds the release: the 32-bit kestrune.exe, stripped, from a clean build
# tree, into build/release/kestrune.exe, and prints its SHA-256. The same
# commit gives the same bytes wherever it is checked out (see
# tests/release/reproducible.sh).
#   release.sh [--test-build] [--payloads DIR]
# The game's four executables come from payloads/ (or DIR) and are checked
# first (cmake/PayloadChecks.cmake). Without them it stops: shipped, a build
# with stand-ins would replace a player's ET.exe with a one-line program.
# --test-build (for the tests and the benchmark) builds with stand-ins
# instead; such a build says so on its last line and in its file details.
source "$(dirname "$0")/common.sh"

RELEASE=$ROOT/build/release
TREE=$RELEASE/tree

allow_standins=OFF
payloads=$ROOT/payloads
while [ $# -gt 0 ]; do
  case $1 in
    --test-build) allow_standins=ON; shift ;;
    --payloads) [ $# -ge 2 ] || { echo "usage: $0 [--test-build] [--payloads DIR]" >&2; exit 2; }
                payloads=$(cd "$2" && pwd); shift 2 ;;
    *) echo "usage: $0 [--test-build] [--payloads DIR]" >&2; exit 2 ;;
  esac
done

ensure_packages

# Always from scratch: a cache left by an earlier configuration (other
# payloads, other options) must not leak into what is shipped.
rm -rf "$TREE" "$RELEASE/kestrune.exe"
cmake -S "$ROOT" -B "$TREE" \
  -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/toolchain-i686.cmake" \
  -DCMAKE_BUILD_TYPE=MinSizeRel \
  -DKESTRUNE_TESTS=OFF \
  -DKESTRUNE_PAYLOAD_DIR="$payloads" \
  -DKESTRUNE_ALLOW_STANDINS=$allow_standins \
  -DCMAKE_EXE_LINKER_FLAGS=-s >/dev/null ||
  { echo "No release built (see above)." >&2; exit 1; }
cmake --build "$TREE" -j "$(nproc)" --target kestrune >/dev/null
cp "$TREE/app/kestrune.exe" "$RELEASE/kestrune.exe"

# The payload files the build embedded, for the size figure of bench.sh.
sed -n 's/^[A-Z_]* RCDATA "\(.*\)"$/\1/p' "$TREE/payloads/payloads.rc" >"$RELEASE/payload-files.txt"

standins=$(sed -n 's/^KESTRUNE_STANDIN_PAYLOADS:INTERNAL=//p' "$TREE/CMakeCache.txt")
echo "Release: $RELEASE/kestrune.exe ($(stat -c %s "$RELEASE/kestrune.exe") bytes)"
(cd "$RELEASE" && sha256sum kestrune.exe)
if [ "$standins" = ON ]; then
  echo "TEST BUILD, NOT A RELEASE: stand-ins in place of the game's programs; never give it to players."
fi
