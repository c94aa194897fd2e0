#!/usr/bin/env bash
# Builds the release (i686) and the test build (x86_64), then runs every test
# under Wine in a throw-away prefix: the 64-bit tests, then the 32-bit ones
# against the release itself in an emulated 32-bit Wine (i386-tests.sh).
# Exits non-zero on any failure of either. With arguments (ctest's, e.g.
# -R NAME), only the 64-bit tests run.
source "$(dirname "$0")/common.sh"

ensure_packages
build i686 -DKESTRUNE_TESTS=ON
build x86_64 -DKESTRUNE_TESTS=ON

PREFIX=$BUILD/x86_64/wineprefix
FULL_DISK=$BUILD/x86_64/full-disk
SMALL_DISK=$BUILD/x86_64/small-disk
cleanup() {
  WINEPREFIX=$PREFIX wineserver -k 2>/dev/null || true
  for disk in "$FULL_DISK" "$SMALL_DISK"; do
    mountpoint -q "$disk" 2>/dev/null && umount "$disk" || true
  done
}
trap cleanup EXIT

echo "Preparing the Wine prefix $PREFIX"
new_prefix "$PREFIX"

# An empty drive of its own, for installing at a drive root.
mkdir -p "$BUILD/x86_64/root-drive"
ln -sfn "$BUILD/x86_64/root-drive" "$PREFIX/dosdevices/r:"
export KESTRUNE_ROOT_DRIVE='R:'

# A 1 MiB drive that fills up, for the full-disk tests (needs root), and one
# of 1600 KiB that holds a new client but not the server's temporary file
# beside it.
mkdir -p "$FULL_DISK" "$SMALL_DISK"
if [ "$(id -u)" -eq 0 ] && mount -t tmpfs -o size=1m kestrune-full-disk "$FULL_DISK" 2>/dev/null &&
   mount -t tmpfs -o size=1600k kestrune-small-disk "$SMALL_DISK" 2>/dev/null; then
  ln -sfn "$FULL_DISK" "$PREFIX/dosdevices/k:"
  ln -sfn "$SMALL_DISK" "$PREFIX/dosdevices/l:"
  export KESTRUNE_FULL_DISK_DIR='K:' KESTRUNE_SMALL_DISK_DIR='L:'
else
  echo "Not root or no tmpfs: the full-disk tests will be skipped"
fi

# One X server for the whole run; Wine's services must start inside it, or
# the prefix's desktop has no display and no window can be created. The
# shortest GUI test is the probe; should it fail three times, the run goes on
# and reports the failures. (xvfb-run is a dash script and drops exported
# bash functions: common.sh is sourced inside.)
cd "$BUILD/x86_64"
status=0
xvfb-run -a -s '-screen 0 1024x768x24' bash -c '
  source "$0"
  start_wine_display wine tests/gui_tests.exe --gtest_filter=GuiTest.CloseBoxEndsWithoutWriting
  ctest --output-on-failure --timeout 600 "$@"' \
  "$ROOT/scripts/common.sh" "$@" | tee "$BUILD/x86_64/ctest.log" || status=1
cleanup
ctest_result=$(grep -E 'tests passed|No tests were found' "$BUILD/x86_64/ctest.log" | tail -n 1 || true)
# CTest counts a skipped test (GTEST_SKIP) among the passed ones in its
# percentage; it lists it under "The following tests did not run", marked
# (Skipped), or (Disabled).
skipped64=$(awk '/^The following tests did not run:/ { listed = 1; next }
                 listed && /^[[:space:]]+[0-9]+ - .* \((Skipped|Disabled)\)[[:space:]]*$/ { n++; next }
                 listed { listed = 0 }
                 END { print n + 0 }' "$BUILD/x86_64/ctest.log")
summary64="64-bit (x86_64 build, Wine 64): $ctest_result, $skipped64 of them skipped"
# The fault sweep's verdict and the faults that broke the promise, shown even
# when it passed: CTest keeps a passing test's output in its log only.
sweep=$(awk '/^fault sweep/ { on = 1; print; next } on && /^  / { print; next } { on = 0 }' \
          "$BUILD/x86_64/Testing/Temporary/LastTest.log" 2>/dev/null || true)

summary32="32-bit: not run for a filtered run"
if [ $# -eq 0 ]; then
  bash "$ROOT/scripts/release.sh" --test-build  # stand-ins where payloads/ lacks the game
  summary32="32-bit: the emulated run did not finish (see above)"
  rm -f "$BUILD/i686/summary.txt"
  bash "$ROOT/scripts/i386-tests.sh" "$BUILD/i686/summary.txt" || status=1
  [ ! -s "$BUILD/i686/summary.txt" ] || summary32=$(cat "$BUILD/i686/summary.txt")
fi

# Both architectures in one closing line: "N tests failed out of M" from
# CTest, less the skipped ones counted above, and "N passed, N failed, N
# skipped" from the 32-bit run.
read -r failed64 total64 < <(sed -n 's/.* \([0-9]*\) tests failed out of \([0-9]*\).*/\1 \2/p' <<<"$ctest_result") || true
read -r passed32 failed32 skipped32 < <(sed -n 's/.* \([0-9]*\) passed, \([0-9]*\) failed, \([0-9]*\) skipped.*/\1 \2 \3/p' <<<"$summary32") || true
failed=$(( ${failed64:-0} + ${failed32:-0} ))
[ -n "${total64:-}" ] || failed=$((failed + 1))  # no CTest result at all
echo
[ -z "$sweep" ] || echo "$sweep"
echo "$summary64"
echo "$summary32"
echo "Total: $(( ${total64:-0} - ${failed64:-0} - skipped64 + ${passed32:-0} )) passed, $failed failed," \
     "$(( skipped64 + ${skipped32:-0} )) skipped"
exit "$status"
