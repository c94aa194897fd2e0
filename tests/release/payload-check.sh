#!/usr/bin/env bash
# payload-check.sh SOURCE WORK EXPECTED ET_A ET_B ETDED_A ETDED_B
#
# Configures SOURCE as scripts/release.sh does (i686, stand-ins not allowed)
# in WORK, with a payload folder of its own holding the four files given
# (each "-" for none), and checks the verdict of the payload checks:
#  - EXPECTED empty: the configuration goes through and embeds the files;
#  - otherwise it stops, and the only file it finds fault with is named on
#    one line matching EXPECTED (an extended regular expression), or, with
#    no file to find fault with, its message matches EXPECTED.
set -uo pipefail

if [ $# -ne 7 ]; then
  echo "usage: $0 SOURCE WORK EXPECTED ET_A ET_B ETDED_A ETDED_B" >&2
  exit 2
fi
source_dir=$1
work=$2
expected=$3
shift 3

rm -rf "$work"
mkdir -p "$work/payloads"
for name in ET_A ET_B ETDED_A ETDED_B; do
  if [ "$1" != - ]; then
    cp "$1" "$work/payloads/$name.exe" || exit 1
  fi
  shift
done

output=$(cmake -S "$source_dir" -B "$work/tree" \
  -DCMAKE_TOOLCHAIN_FILE="$source_dir/cmake/toolchain-i686.cmake" \
  -DKESTRUNE_TESTS=OFF -DKESTRUNE_ALLOW_STANDINS=OFF \
  -DKESTRUNE_PAYLOAD_DIR="$work/payloads" 2>&1)
status=$?
echo "$output"
echo "(cmake exited $status)"

if [ -z "$expected" ]; then
  if [ $status -ne 0 ]; then
    echo "expected the four files to be accepted"
    exit 1
  fi
  grep -qF "embedding the game executables found in $work/payloads" <<<"$output" || {
    echo "expected the four files to be embedded"
    exit 1
  }
  exit 0
fi

if [ $status -eq 0 ]; then
  echo "expected the configuration to stop"
  exit 1
fi
# Each fault is one indented line naming a file of the payload folder.
faults=$(grep -F "  $work/payloads/" <<<"$output")
if [ -z "$faults" ]; then
  grep -Eq -- "$expected" <<<"$output" && exit 0
  echo "expected a message matching: $expected"
  exit 1
fi
if [ "$(grep -c . <<<"$faults")" -ne 1 ] || ! grep -Eq -- "$expected" <<<"$faults"; then
  echo "expected exactly one fault, matching: $expected"
  exit 1
fi
exit 0
