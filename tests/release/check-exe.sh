#!/usr/bin/env bash
# check-exe.sh [--release | --test-build] [--imports LIST] VERSION OBJDUMP EXE
#
# Checks what a shipped kestrune.exe must be, from the PE headers as objdump
# reads them:
#  - the header bits IMAGE_FILE_REMOVABLE_RUN_FROM_SWAP (0x0400) and
#    IMAGE_FILE_NET_RUN_FROM_SWAP (0x0800), set after linking
#    (cmake/run-from-swap.py): without them, Windows pages the image in from
#    a stick or a share as it runs, and a page read after the medium has gone
#    ends the program wherever it stands, between the two files of a switch
#    too; and the header's checksum, when it holds one, is the file's;
#  - a GUI program that imports nothing but Windows' own DLLs (it is handed
#    out as one file, so a MinGW runtime DLL would be missing on the player's
#    machine);
#  - the four game executables as RT_RCDATA ET_A, ET_B, ETDED_A, ETDED_B in
#    French (1036), the MAINICON icon group and the manifest (RT_MANIFEST 1);
#  - what Windows reads in that manifest (manifest_settings.py beside this
#    script): asInvoker, without which Windows would quietly redirect this
#    32-bit program's writes under Program Files to the VirtualStore and
#    report success while the game is unchanged, and the per-monitor DPI
#    settings of the window;
#  - the file details (RT_VERSION, read by version_info.py beside this
#    script): VERSION in the fixed part and as strings, one French Unicode
#    string table (040C04B0) with exactly the strings below, and the French
#    translation.
# With --release, also: a 32-bit PE32 image, stripped, with no link time
# stamp, and no test build (one whose file details say that stand-ins replace
# the game's programs: shipped, it would break the player's game).
# With --test-build: a test build, saying so in its file details.
# With --imports LIST (imports-i686.txt beside this script): every imported
# function is in LIST, and the oldest Windows LIST gives for it is 7 or
# older; a single import that Windows 7 lacks stops the program from starting
# there at all.
#
# Prints one "FAIL: ..." line per unmet condition and exits 1, or prints a
# summary and exits 0.
set -uo pipefail

usage() {
  echo "usage: $0 [--release | --test-build] [--imports LIST] VERSION OBJDUMP EXE" >&2
  exit 2
}
release=0
test_build=0
import_list=
while [ $# -gt 0 ]; do
  case $1 in
    --release) release=1; shift ;;
    --test-build) test_build=1; shift ;;
    --imports) [ $# -ge 2 ] || usage; import_list=$2; shift 2 ;;
    *) break ;;
  esac
done
[ $# -eq 3 ] || usage
[ $release -eq 0 ] || [ $test_build -eq 0 ] || usage
version=$1
objdump=$2
exe=$3

# System DLLs a Win32 program may import; compared without regard to case.
ALLOWED_DLLS=(KERNEL32.dll USER32.dll GDI32.dll ADVAPI32.dll COMDLG32.dll msvcrt.dll
              SHELL32.dll COMCTL32.dll)
PAYLOADS=(ET_A ET_B ETDED_A ETDED_B)
RT_ICON_GROUP=14
RT_RCDATA=10
RT_MANIFEST=24
FRENCH=1036

failures=0
fail() {
  echo "FAIL: $exe: $*"
  failures=$((failures + 1))
}

if [ ! -f "$exe" ]; then
  fail "no such file"
  exit 1
fi
# Time/Date is printed in local time: pin the zone so that zero reads as 1970.
if ! headers=$(TZ=UTC "$objdump" -p "$exe" 2>&1); then
  fail "objdump cannot read it: $headers"
  exit 1
fi

# --- Headers --------------------------------------------------------------
grep -Eq '^Subsystem[[:space:]]+0+2[[:space:]]' <<<"$headers" ||
  fail "not a GUI program ($(grep -m1 '^Subsystem' <<<"$headers" | tr -s '\t ' ' '))"

if [ $release -eq 1 ]; then
  grep -Eq '^Magic[[:space:]]+010b' <<<"$headers" ||
    fail "not a 32-bit PE32 image ($(grep -m1 '^Magic' <<<"$headers" | tr -s '\t ' ' '))"
  grep -q 'symbols stripped' <<<"$headers" || fail "not stripped: it still has a symbol table"
  if sections=$("$objdump" -h "$exe" 2>/dev/null) && grep -q ' \.debug_' <<<"$sections"; then
    fail "not stripped: it has .debug_* sections"
  fi
  grep -Eq '^Time/Date[[:space:]]+Thu Jan  1 00:00:00 1970' <<<"$headers" ||
    fail "has a link time stamp ($(grep -m1 '^Time/Date' <<<"$headers" | tr -s '\t ' ' '))"
fi

characteristics=$(sed -n 's/^Characteristics[[:space:]]\+0x\([0-9a-fA-F]\+\)$/\1/p' <<<"$headers" | head -n 1)
lacking=()
(( 0x${characteristics:-0} & 0x0400 )) || lacking+=("IMAGE_FILE_REMOVABLE_RUN_FROM_SWAP (0x0400)")
(( 0x${characteristics:-0} & 0x0800 )) || lacking+=("IMAGE_FILE_NET_RUN_FROM_SWAP (0x0800)")
if [ ${#lacking[@]} -ne 0 ]; then
  joined=${lacking[0]}
  [ ${#lacking[@]} -eq 1 ] || joined="$joined and ${lacking[1]}"
  fail "is paged in from a stick or a share as it runs: its Characteristics (0x${characteristics:-?}) lack $joined"
fi
if ! checksums=$(python3 "$(dirname "$0")/../../cmake/run-from-swap.py" --checksum "$exe" 2>&1); then
  fail "$checksums"
else
  read -r stored computed <<<"$checksums"
  [ "$stored" = 00000000 ] || [ "$stored" = "$computed" ] ||
    fail "its header's checksum $stored is not the file's ($computed)"
fi

# --- Imports --------------------------------------------------------------
mapfile -t dlls < <(sed -n 's/^[[:space:]]*DLL Name: *//p' <<<"$headers" | tr -d '\r')
if [ ${#dlls[@]} -eq 0 ]; then
  fail "no import table found"
fi
for dll in "${dlls[@]}"; do
  ok=0
  for allowed in "${ALLOWED_DLLS[@]}"; do
    if [ "${dll,,}" = "${allowed,,}" ]; then
      ok=1
      break
    fi
  done
  [ $ok -eq 1 ] || fail "imports $dll, which is not a Windows system DLL of the allowed list"
done

# Each imported function, as "DLL FUNCTION" (an import by ordinal has no
# name: objdump prints <none>, which no list holds).
mapfile -t functions < <(awk '
  /^\tDLL Name: / { dll = $3; next }
  /^[^\t]/ { dll = "" }
  dll != "" && /^\t[0-9a-f]+\t/ { print dll, $3 }
' <<<"$headers" | tr -d '\r')

# Windows releases, oldest first.
WINDOWS=(2000 XP Vista 7 8 8.1 10 10-1607 10-1703 10-1809 11)
windows_rank() {
  local i
  for i in "${!WINDOWS[@]}"; do
    [ "${WINDOWS[$i]}" = "$1" ] && { echo "$i"; return; }
  done
  echo -1
}
if [ -n "$import_list" ]; then
  if [ ! -r "$import_list" ]; then
    fail "no list of imports at $import_list"
  else
    # "dll function" (DLL in lower case) -> Windows, from the list.
    declare -A oldest
    while read -r list_dll list_function list_windows rest; do
      case $list_dll in ''|'#'*) continue ;; esac
      if [ -z "$list_windows" ] || [ -n "$rest" ] || [ "$(windows_rank "$list_windows")" -lt 0 ]; then
        fail "the list of imports has a line that is not \"DLL FUNCTION WINDOWS\": $list_dll $list_function $list_windows $rest"
        continue
      fi
      oldest["${list_dll,,} $list_function"]=$list_windows
    done <"$import_list"
    seven=$(windows_rank 7)
    for entry in "${functions[@]}"; do
      read -r dll function <<<"$entry"
      key="${dll,,} $function"
      if [ -z "${oldest[$key]+set}" ]; then
        fail "imports $dll $function, which is not in the list of imports ($(basename "$import_list"))"
      elif [ "$(windows_rank "${oldest[$key]}")" -gt "$seven" ]; then
        fail "imports $dll $function, which Windows 7 lacks (Windows ${oldest[$key]})"
      fi
    done
  fi
fi

# --- Resources ------------------------------------------------------------
# objdump -p prints the .rsrc tree as indented "Entry:" lines, one level per
# step of indentation: type, then name, then language. Flattened here to one
# "TYPE NAME LANGUAGE" line per resource, numbers as #decimal like rc does.
resources=$(awk '
  function dec(s,   i, v) {
    s = tolower(s); sub(/^0x/, "", s); v = 0
    for (i = 1; i <= length(s); i++) v = v * 16 + index("0123456789abcdef", substr(s, i, 1)) - 1
    return v
  }
  /^The \.rsrc Resource Directory section:/ { inside = 1; base = -1; next }
  inside && /^[0-9a-f]+ +Entry: / {
    line = $0
    sub(/^[0-9a-f]+/, "", line)
    match(line, /^ +/); indent = RLENGTH
    if (base < 0) base = indent
    level = (indent - base) / 2
    if (line ~ /Entry: name: /) { key = line; sub(/^.*\]: /, "", key) }
    else { key = line; sub(/^.*Entry: ID: /, "", key); sub(/,.*/, "", key); key = "#" dec(key) }
    sub(/, Value: 0x[0-9a-f]+$/, "", key)
    if (level == 0) type = key
    else if (level == 1) name = key
    else if (level == 2) print type, name, key
    next
  }
  inside && !/^[0-9a-f]+ / { inside = 0 }
' <<<"$headers")

has() { grep -Eq "^$1\$" <<<"$resources"; }
for payload in "${PAYLOADS[@]}"; do
  if ! has "#$RT_RCDATA $payload #$FRENCH"; then
    found=$(awk -v n="$payload" '$2 == n { printf " %s/%s", $1, $3 }' <<<"$resources")
    fail "lacks RT_RCDATA $payload in language $FRENCH (type/language found:${found:- none})"
  fi
done
has "#$RT_ICON_GROUP MAINICON #[0-9]+" || fail "lacks the MAINICON icon group (RT_GROUP_ICON)"
has_manifest=1
has "#$RT_MANIFEST #1 #[0-9]+" || { fail "lacks the manifest (RT_MANIFEST 1)"; has_manifest=0; }

# --- Manifest -------------------------------------------------------------
EXPECTED_MANIFEST="execution-level asInvoker
ui-access false
dpi-aware true/pm
dpi-awareness PerMonitorV2, PerMonitor"
# report_differences WHAT EXPECTED ACTUAL: one failure per line that differs,
# named by what it is about.
report_differences() {
  local what=$1 line
  while IFS= read -r line; do
    case $line in
      -*) fail "$what lacks: ${line#-}" ;;
      +*) fail "$what has: ${line#+}" ;;
    esac
  done < <(diff <(echo "$2") <(echo "$3") | sed -n 's/^< /-/p; s/^> /+/p')
}
if [ $has_manifest -eq 1 ]; then
  if ! manifest=$(python3 "$(dirname "$0")/manifest_settings.py" "$exe" 2>&1); then
    fail "$manifest"
  elif [ "$manifest" != "$EXPECTED_MANIFEST" ]; then
    report_differences manifest "$EXPECTED_MANIFEST" "$manifest"
  fi
fi

# --- File details ---------------------------------------------------------
# What a test build's Comments say (app/version_info.rc).
TEST_BUILD_LINE="string 040C04B0 Comments=Version de test : programmes du jeu remplacés"
# What Explorer's Details tab shows, in this order.
EXPECTED_VERSION_INFO="language $FRENCH
fixed-file $version
fixed-product $version
strings 040C04B0
string 040C04B0 CompanyName=zorvak
string 040C04B0 FileDescription=kestrune - changement de version d'Enemy Territory
string 040C04B0 FileVersion=$version
string 040C04B0 InternalName=kestrune
string 040C04B0 OriginalFilename=kestrune.exe
string 040C04B0 ProductName=kestrune
string 040C04B0 ProductVersion=$version
translation 040C 1200"
if [ $test_build -eq 1 ]; then
  EXPECTED_VERSION_INFO=$(sed "/^strings 040C04B0\$/a $TEST_BUILD_LINE" <<<"$EXPECTED_VERSION_INFO")
fi
if ! version_info=$(python3 "$(dirname "$0")/version_info.py" "$exe" 2>&1); then
  fail "$version_info"
elif [ -z "$version_info" ]; then
  fail "lacks the version-information resource (RT_VERSION)"
else
  if [ $release -eq 1 ] && grep -qxF "$TEST_BUILD_LINE" <<<"$version_info"; then
    fail "is a test build, not a release: stand-ins replace the game's programs (${TEST_BUILD_LINE#* * })"
    version_info=$(grep -vxF "$TEST_BUILD_LINE" <<<"$version_info")
  fi
  [ "$version_info" = "$EXPECTED_VERSION_INFO" ] ||
    report_differences "version resource" "$EXPECTED_VERSION_INFO" "$version_info"
fi

if [ $failures -ne 0 ]; then
  exit 1
fi
echo "ok: $exe"
echo "  characteristics: 0x$characteristics (copied to the page file from removable and network media)"
echo "  imports: ${dlls[*]}"
[ -z "$import_list" ] || echo "  imported functions, each in $(basename "$import_list") and in Windows 7: ${#functions[@]}"
echo "  resources (type name language):"
sed 's/^/    /' <<<"$resources"
echo "  manifest:"
sed 's/^/    /' <<<"$manifest"
echo "  file details:"
sed 's/^/    /' <<<"$version_info"
