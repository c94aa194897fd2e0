#!/bin/sh
# CTest's emulator for the test programs: wine, in the build tree's own prefix
# unless a prefix is given, so that a plain `ctest` never touches ~/.wine.
#   wine-emulator.sh DEFAULT_PREFIX PROGRAM [ARGS...]
prefix=$1
shift
export WINEPREFIX="${WINEPREFIX:-$prefix}"
export WINEDEBUG="${WINEDEBUG:--all}"
exec wine "$@"
