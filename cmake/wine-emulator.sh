#!/bin/sh
# CTest's emulator for the test programs: wine, in the build tree's own prefix
# unless a prefix is given, so that a plain `ctest` never touches ~/.wine.
#   wine-emulator.sh DEFAULT_PREFIX PROGRAM [ARGS...]
# Now and then, on a loaded machine, a program ends before its first line
# ran: a failure with no output at all, which no test program gives
# (GoogleTest writes its banner before anything else). That one case is
# started once more, and said so; any other result is the program's own.
prefix=$1
shift
export WINEPREFIX="${WINEPREFIX:-$prefix}"
export WINEDEBUG="${WINEDEBUG:--all}"
# Its output goes on as it comes (a test ended by CTest's timeout still shows
# how far it got); its errors, which Wine keeps quiet, at its end.
out=$(mktemp) && err=$(mktemp) && status=$(mktemp) || exit 1
trap 'rm -f "$out" "$err" "$status"' EXIT
for attempt in 1 2; do
  { wine "$@" 2>"$err"; echo $? >"$status"; } | tee "$out"
  code=$(cat "$status")
  if [ "$code" -eq 0 ] || [ -s "$out" ] || [ -s "$err" ] || [ "$attempt" -eq 2 ]; then
    cat "$err" >&2
    exit "$code"
  fi
  echo "The program ended before it started (exit $code, no output): started once more" >&2
done
