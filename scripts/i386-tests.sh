#!/usr/bin/env bash
# The 32-bit tests: the shipped release, build/release/kestrune.exe as
# scripts/release.sh made it, driven by the i686 gui_tests.exe, and every
# i686 unit test, the kill test included, all under Debian's 32-bit Wine in
# the emulated userland of i386-userland.sh. One process per test, each
# bounded in time, as CTest runs the 64-bit ones. They run at the priority
# the script was given: how much to yield to a busy machine is for whoever
# starts the suite (nice bash scripts/test.sh).
#   i386-tests.sh [SUMMARY_FILE]   (the one-line result is also written there)
# KESTRUNE_I386_TESTS=REGEX runs only the tests whose Suite.Name matches it,
# for a look at one test under emulation without the whole run.
# Skipped, with one line saying why, where the userland cannot be made.
source "$(dirname "$0")/common.sh"
source "$ROOT/scripts/i386-userland.sh"

SUMMARY=${1:-/dev/null}
RELEASE_EXE=$ROOT/build/release/kestrune.exe
TESTS=$BUILD/i686/tests
LOGS=$BUILD/i686/emulated-logs
RUN=$I386_ROOT/kestrune/run   # seen as /kestrune/run inside the root
IN_RUN=/kestrune/run
PROGRAM='Z:\kestrune\run\release\kestrune.exe'

LABEL="32-bit (i686 release, emulated Wine 32)"

reason=$(i386_unavailable)
if [ -n "$reason" ]; then
  echo "32-bit tests skipped: $reason"
  echo "$LABEL: skipped, $reason" >"$SUMMARY"
  exit 0
fi
[ -f "$RELEASE_EXE" ] || { echo "No release to test: run scripts/release.sh (--test-build without the game) first" >&2; exit 1; }
for program in unit_tests gui_tests; do
  [ -f "$TESTS/$program.exe" ] || { echo "No $TESTS/$program.exe: build i686 with the tests" >&2; exit 1; }
done

XVFB_PID=""
cleanup() {
  [ -z "$XVFB_PID" ] || kill "$XVFB_PID" 2>/dev/null || true
  if [ -d "$RUN/prefix" ]; then
    timeout 60 "${IN_ROOT[@]}" WINEPREFIX=$IN_RUN/prefix wineserver -k 2>/dev/null || true
  fi
  i386_stop
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

i386_start

# This run's files: the tests, the release checked byte for byte, a fresh
# prefix from the template, and the same extra drives as the 64-bit run.
unmount_under "$RUN"
rm -rf --one-file-system "$RUN" "$LOGS"
mkdir -p "$RUN/tests" "$RUN/release" "$RUN/root-drive" "$RUN/full-disk" "$RUN/small-disk" "$LOGS"
cp "$TESTS"/*.exe "$TESTS"/*.dll "$RUN/tests/"
cp "$RELEASE_EXE" "$RUN/release/kestrune.exe"
cmp "$RELEASE_EXE" "$RUN/release/kestrune.exe"
echo "Program under test: $RELEASE_EXE ($(sha256sum <"$RUN/release/kestrune.exe" | cut -d' ' -f1))"
cp -a "$I386_ROOT$I386_TEMPLATE" "$RUN/prefix"
ln -sfn "$IN_RUN/root-drive" "$RUN/prefix/dosdevices/r:"
mount -t tmpfs -o size=1m kestrune-full-disk "$RUN/full-disk"
ln -sfn "$IN_RUN/full-disk" "$RUN/prefix/dosdevices/k:"
mount -t tmpfs -o size=1600k kestrune-small-disk "$RUN/small-disk"
ln -sfn "$IN_RUN/small-disk" "$RUN/prefix/dosdevices/l:"

# The host's Xvfb (native, so faster than one under emulation), reached
# through the root's bind mount of /tmp/.X11-unix.
display_file=$LOGS/display
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$display_file" >/dev/null 2>&1 &
XVFB_PID=$!
for _ in $(seq 1 300); do [ -s "$display_file" ] && break; sleep 0.1; done
[ -s "$display_file" ] || { echo "Xvfb did not start" >&2; exit 1; }

WINE_ENV=(WINEPREFIX=$IN_RUN/prefix DISPLAY=":$(cat "$display_file")"
          KESTRUNE_ROOT_DRIVE=R: KESTRUNE_FULL_DISK_DIR=K: KESTRUNE_SMALL_DISK_DIR=L:)
GUI=("$IN_RUN/tests/gui_tests.exe" "--program=$PROGRAM")

# The prefix's server and services, started as for the 64-bit tests, by the
# same functions, inside the root.
"${IN_ROOT[@]}" "${WINE_ENV[@]}" bash -c "$(declare -f start_wineserver start_wine_display)
  start_wine_display wine \"\$@\" --gtest_filter=GuiTest.CloseBoxEndsWithoutWriting" bash "${GUI[@]}" ||
  echo "Wine 32 shows no window: the GUI tests will fail"

PASSED=0 FAILED=0 SKIPPED=0
declare -A COUNT

# run_each LABEL PROGRAM [ARGS...]: every test of a GoogleTest program, one
# process each. The kill test adapts to the speed it sees and gets CTest's
# longest bound; a test that overruns is ended with everything in its prefix.
run_each() {
  local label=$1 tests test log rc started limit result
  shift
  mapfile -t tests < <("${IN_ROOT[@]}" "${WINE_ENV[@]}" wine "$@" --gtest_list_tests |
    tr -d '\r' | awk '/^[^ ]/ && $1 ~ /\.$/ {suite = $1} /^  / && suite != "" {print suite $1}')
  if [ ${#tests[@]} -eq 0 ]; then
    echo "$label: no test listed"
    FAILED=$((FAILED + 1))
    return
  fi
  if [ -n "${KESTRUNE_I386_TESTS:-}" ]; then
    mapfile -t tests < <(printf '%s\n' "${tests[@]}" | grep -E -- "$KESTRUNE_I386_TESTS" || true)
  fi
  COUNT[$label]=${#tests[@]}
  for test in "${tests[@]}"; do
    limit=600
    [[ $test != KillTest.* ]] || limit=3600
    log=$LOGS/$label-${test//\//_}.log
    started=$SECONDS
    rc=0
    # In the background, so that an interruption is handled at once, not
    # when the test is over: bash runs traps only between commands.
    timeout -k 10 "$limit" "${IN_ROOT[@]}" "${WINE_ENV[@]}" wine "$@" \
      --gtest_filter="$test" </dev/null >"$log" 2>&1 &
    wait $! || rc=$?
    if [ "$rc" -ne 0 ]; then
      result=Failed
      [ "$rc" -ne 124 ] || result="Timeout ($limit s)"
      FAILED=$((FAILED + 1))
    elif grep -q '^\[  SKIPPED \]' "$log"; then
      result=Skipped
      SKIPPED=$((SKIPPED + 1))
    else
      result=Passed
      PASSED=$((PASSED + 1))
    fi
    printf '  %-5s %-70s %s  %d s\n' "$label" "$test" "$result" $((SECONDS - started))
    if [[ $result != Passed && $result != Skipped ]]; then
      sed 's/^/      /' "$log"
      # Whatever the test left running goes with its server; the next
      # test starts a new one.
      timeout 60 "${IN_ROOT[@]}" "${WINE_ENV[@]}" wineserver -k 2>/dev/null || true
    fi
  done
}

started=$SECONDS
run_each unit "$IN_RUN/tests/unit_tests.exe"
run_each gui "${GUI[@]}"

echo "$LABEL: ${COUNT[unit]:-0} unit and ${COUNT[gui]:-0} GUI tests: $PASSED passed, $FAILED failed," \
  "$SKIPPED skipped, $((SECONDS - started)) s" | tee "$SUMMARY"
[ "$FAILED" -eq 0 ]
