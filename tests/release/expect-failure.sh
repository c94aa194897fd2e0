#!/usr/bin/env bash
# expect-failure.sh -e REGEX [-e REGEX]... [-a REGEX]... -- COMMAND...
#
# Passes when COMMAND (a check-exe.sh run) exits 1, each -e REGEX matches one
# of its "FAIL:" lines, and every "FAIL:" line matches an -e or -a REGEX: the
# check fails, and for the reason the fixture was built to show, not another.
set -uo pipefail

required=()
allowed=()
while [ $# -gt 0 ]; do
  case $1 in
    -e) required+=("$2"); shift 2 ;;
    -a) allowed+=("$2"); shift 2 ;;
    --) shift; break ;;
    *) echo "usage: $0 -e REGEX [-a REGEX]... -- COMMAND..." >&2; exit 2 ;;
  esac
done
if [ ${#required[@]} -eq 0 ] || [ $# -eq 0 ]; then
  echo "usage: $0 -e REGEX [-a REGEX]... -- COMMAND..." >&2
  exit 2
fi

output=$("$@" 2>&1)
status=$?
echo "$output"
failures=$(grep '^FAIL: ' <<<"$output")

verdict=0
if [ $status -ne 1 ]; then
  echo "expected the check to exit 1, it exited $status"
  verdict=1
fi
for regex in "${required[@]}"; do
  if ! grep -Eq -- "$regex" <<<"$failures"; then
    echo "expected a failure matching: $regex"
    verdict=1
  fi
done
while IFS= read -r line; do
  [ -n "$line" ] || continue
  known=0
  for regex in "${required[@]}" "${allowed[@]}"; do
    if grep -Eq -- "$regex" <<<"$line"; then
      known=1
      break
    fi
  done
  if [ $known -eq 0 ]; then
    echo "unexpected failure: $line"
    verdict=1
  fi
done <<<"$failures"
exit $verdict
