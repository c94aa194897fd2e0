#!/usr/bin/env bash
# reproducible.sh [--payloads DIR] SOURCE WORK
#
# Builds the release twice, with scripts/release.sh, from two copies of the
# source tree at paths of different lengths, and compares the executables
# byte for byte. Leaves the first one as WORK/kestrune.exe for the release
# checks that follow. The game's executables come from the sources'
# payloads/ or from DIR; without them, both builds are test builds, with
# stand-ins.
set -euo pipefail

release_options=(--test-build)
if [ $# -ge 2 ] && [ "$1" = --payloads ]; then
  release_options+=(--payloads "$(cd "$2" && pwd)")
  shift 2
fi
if [ $# -ne 2 ]; then
  echo "usage: $0 [--payloads DIR] SOURCE WORK" >&2
  exit 2
fi
source_dir=$(cd "$1" && pwd)
work=$2
first=$work/a/kestrune
second=$work/second-checkout/of/the/sources/kestrune

# The files a clean checkout of this work tree holds: tracked and untracked
# ones, less what .gitignore leaves out (build trees). The game executables
# are ignored by git but are build inputs, so they come along when present.
list_sources() {
  if git -C "$source_dir" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git -C "$source_dir" ls-files -co --exclude-standard -z
  else
    (cd "$source_dir" && find . -path ./build -prune -o -type f -print0)
  fi
  (cd "$source_dir" && for f in payloads/ET_A.exe payloads/ET_B.exe payloads/ETDED_A.exe \
                                 payloads/ETDED_B.exe; do
                         [ -f "$f" ] && printf '%s\0' "$f"; done; true)
}

copy_sources() {
  local to=$1
  rm -rf "$to"
  mkdir -p "$to"
  # Tracked files deleted in the work tree are still listed: skip them.
  list_sources | (cd "$source_dir" && while IFS= read -r -d '' f; do
                    [ -e "$f" ] && printf '%s\0' "$f"; done) |
    tar -C "$source_dir" --null -T - -cf - | tar -C "$to" -xf -
}

start=$(date +%s)
rm -rf "$work"
for tree in "$first" "$second"; do
  copy_sources "$tree"
  echo "== release build in $tree"
  bash "$tree/scripts/release.sh" "${release_options[@]}"
done

a=$first/build/release/kestrune.exe
b=$second/build/release/kestrune.exe
cp "$a" "$work/kestrune.exe"
echo "== $(( $(date +%s) - start )) s for both builds"
if cmp "$a" "$b"; then
  echo "Reproducible: $(sha256sum <"$a" | cut -d' ' -f1) ($(stat -c %s "$a") bytes)"
  exit 0
fi

# Point at the first intermediate file that differs, to find the cause.
echo "The two release builds differ:"
sha256sum "$a" "$b"
(cd "$first/build/release/tree" && find . -type f \( -name '*.obj' -o -name '*.res' -o -name '*.a' \
   -o -name '*.exe' \) -print0) |
  while IFS= read -r -d '' f; do
    other=$second/build/release/tree/$f
    if [ ! -f "$other" ]; then
      echo "  only in the first tree: $f"
    elif ! cmp -s "$first/build/release/tree/$f" "$other"; then
      echo "  differs: $f"
    fi
  done
exit 1
