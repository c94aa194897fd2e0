#!/usr/bin/env bash
# Builds the release: the 32-bit kestrune.exe, stripped, from a clean build
# tree, into build/release/kestrune.exe, and prints its SHA-256. The same
# commit gives the same bytes wherever it is checked out (see
# tests/release/reproducible.sh).
source "$(dirname "$0")/common.sh"

RELEASE=$ROOT/build/release
TREE=$RELEASE/tree

ensure_packages

# Always from scratch: a cache left by an earlier configuration (other
# payloads, other options) must not leak into what is shipped.
rm -rf "$TREE" "$RELEASE/kestrune.exe"
cmake -S "$ROOT" -B "$TREE" \
  -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/toolchain-i686.cmake" \
  -DCMAKE_BUILD_TYPE=MinSizeRel \
  -DKESTRUNE_TESTS=OFF \
  -DCMAKE_EXE_LINKER_FLAGS=-s >/dev/null
cmake --build "$TREE" -j "$(nproc)" --target kestrune >/dev/null
cp "$TREE/app/kestrune.exe" "$RELEASE/kestrune.exe"

# The payload files the build embedded, for the size figure of bench.sh.
sed -n 's/^[A-Z_]* RCDATA "\(.*\)"$/\1/p' "$TREE/payloads/payloads.rc" >"$RELEASE/payload-files.txt"

echo "Release: $RELEASE/kestrune.exe ($(stat -c %s "$RELEASE/kestrune.exe") bytes)"
(cd "$RELEASE" && sha256sum kestrune.exe)
