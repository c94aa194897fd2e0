#!/usr/bin/env bash
# Builds the program and starts it under Wine, in the user's own Wine prefix.
# With no display it runs under Xvfb, saves a screenshot of the window into
# the build tree, closes the program and says where the screenshot is.
source "$(dirname "$0")/common.sh"

ensure_packages
# The release is 32-bit; this kernel runs only 64-bit Windows code under Wine,
# so the program started here is the x86_64 build of the same sources.
build x86_64 -DKESTRUNE_TESTS=OFF >/dev/null
EXE=$BUILD/x86_64/app/kestrune.exe

if [ -n "${DISPLAY:-}" ]; then
  exec wine "$EXE"
fi

SHOT=$BUILD/screenshot.png
export SHOT EXE
xvfb-run -a -s '-screen 0 1024x768x24' bash -c '
  set -u
  wine "$EXE" </dev/null >/dev/null 2>&1 &
  window=""
  for _ in $(seq 1 300); do      # up to 30 s, the first start of a prefix included
    window=$(xwininfo -root -tree 2>/dev/null | awk "/\"kestrune \\(By zorvak\\)\"/ {print \$1; exit}")
    [ -n "$window" ] && break
    sleep 0.1
  done
  [ -n "$window" ] || { echo "the window did not appear" >&2; wineserver -k; exit 1; }
  sleep 1
  import -window "$window" "$SHOT"
  wine taskkill /im kestrune.exe </dev/null >/dev/null 2>&1
  for _ in $(seq 1 100); do pgrep -f kestrune.exe >/dev/null || break; sleep 0.1; done
  wineserver -w
'
echo "Screenshot of the window: $SHOT"
