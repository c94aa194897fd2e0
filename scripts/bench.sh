#!/usr/bin/env bash
# Runs the benchmark of docs/performance.md (not part of the tests): builds
# the release (for the size figure) and the 64-bit benchmark tree, then runs
# bench/ under Wine in a throw-away prefix on a virtual X server. Extra
# arguments go to the benchmark program, e.g. --switch-runs 1001 --runs 51
# --start-up-seconds 300.
# The load average is printed before and after the run: figures taken on a
# busy machine say so.
source "$(dirname "$0")/common.sh"

started=$SECONDS

BENCH=$ROOT/build/bench
PREFIX=$BENCH/wineprefix

ensure_packages

echo "Building the release (figure d.)"
bash "$ROOT/scripts/release.sh" --test-build  # stand-ins where payloads/ lacks the game
release_exe=$ROOT/build/release/kestrune.exe
release_size=$(stat -c %s "$release_exe")
payload_size=0
while IFS= read -r payload; do
  payload_size=$((payload_size + $(stat -c %s "$payload")))
done <"$ROOT/build/release/payload-files.txt"

echo "Building the benchmark in $BENCH/x86_64"
cmake -S "$ROOT" -B "$BENCH/x86_64" -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/toolchain-x86_64.cmake" \
  -DKESTRUNE_TESTS=OFF -DKESTRUNE_BENCH=ON >/dev/null
cmake --build "$BENCH/x86_64" -j "$(nproc)" >/dev/null

cleanup() {
  WINEPREFIX=$PREFIX timeout 30 wineserver -k 2>/dev/null || true
}
trap cleanup EXIT

echo "Preparing the Wine prefix $PREFIX"
new_prefix "$PREFIX"

echo "Running (date: $(date -u '+%Y-%m-%d %H:%M UTC'); $(nproc) CPUs," \
     "$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -1); $(wine --version 2>/dev/null);" \
     "load average $(cut -d ' ' -f 1-3 /proc/loadavg))"
echo
# The whole run is bounded: each start-up waits 15 s at most for its window,
# each child 30 s at most.
app=$(winepath -w "$BENCH/x86_64/app/kestrune.exe" 2>/dev/null)
reference=$(winepath -w "$BENCH/x86_64/bench/bench_minimal_window.exe" 2>/dev/null)
loaded=$(winepath -w "$BENCH/x86_64/bench/bench_minimal_window_loaded.exe" 2>/dev/null)
bench=$BENCH/x86_64/bench/kestrune_bench.exe
# Wine's services start inside the X server, or the prefix's desktop has no
# display (see start_wine_display in common.sh; xvfb-run is a dash script and
# drops exported bash functions, so common.sh is sourced inside).
timeout 1800 xvfb-run -a -s '-screen 0 1024x768x24' bash -c '
  source "$1/scripts/common.sh"
  bench=$2
  reference=$3
  shift 3
  start_wine_display wine "$bench" --check-display "$reference" &&
    exec wine "$bench" "$@" </dev/null
  exit 1' bench "$ROOT" "$bench" "$reference" \
  --app "$app" --reference "$reference" --reference-loaded "$loaded" \
  --release-size "$release_size" --payload-size "$payload_size" "$@"
echo
echo "Done in $((SECONDS - started)) s (load average $(cut -d ' ' -f 1-3 /proc/loadavg))"
