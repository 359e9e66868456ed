#!/usr/bin/env bash
# Makes the Windows zip from the Windows build tree BUILD and checks what a
# Windows user gets: the same zip whatever the builder's options for zip
# and time zone; the five files in a folder of their own, named as the
# zip, each with its mode and the build's time and nothing else; text with CR LF line ends, a manual that speaks to a Windows user, a
# stripped 32-bit (or, with BITS 64, 64-bit) console program whose version
# resource reads back with project()'s version, and that, unzipped in a
# fresh directory, README.txt's first command, run as it is written in cmd
# under Wine, answers the sample pairs.txt byte for byte, and the program
# tells the same version.
#
# tests/packaging/check_windows_zip.sh [BUILD [BITS]]
set -euo pipefail
build=$(cd "${1:-build-win32}" && pwd)
bits=${2:-32}
case $bits in
  32) machine='PE32 executable (console) Intel 80386' tools=i686-w64-mingw32 ;;
  64) machine='PE32+ executable (console) x86-64' tools=x86_64-w64-mingw32 ;;
  *) echo "check_windows_zip: BITS is 32 or 64, not $bits" >&2; exit 1 ;;
esac
cd "$(dirname "$0")/../.."
source tests/packaging/release_checks.sh
version=$(project_version)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

(cd "$build" && cpack -B "$scratch/package" >/dev/null)
zip=$scratch/package/cyclemax-$version-win$bits.zip
[ -f "$zip" ] || fail "no cyclemax-$version-win$bits.zip among: $(ls "$scratch/package")"
expect_same_with_builder_options "$zip" "$build" cpack
unzip -l "$zip"
top=cyclemax-$version-win$bits
# In name order: the same files in another order are another zip.
listing=$(unzip -Z1 "$zip")
[ "$listing" = "$top/LICENSE.txt
$top/MANUAL.txt
$top/README.txt
$top/cyclemax.exe
$top/pairs.txt" ] || fail "the zip holds, instead:
$listing"

# Each file with its mode, no field beyond the zip's own (no owner, no
# time zone), compressed as zip -9 does, and the build's one time, as UTC,
# to the zip's two seconds.
epoch=$(sed -n 's/^set(CPACK_SOURCE_DATE_EPOCH "\([0-9]*\)")$/\1/p' "$build/CPackConfig.cmake")
[ -n "$epoch" ] || fail "$build/CPackConfig.cmake gives no package time"
times="$(TZ=UTC0 date -d "@$((epoch - epoch % 2))" +%Y%m%d.%H%M%S)|$(TZ=UTC0 date -d "@$((epoch + epoch % 2))" +%Y%m%d.%H%M%S)"
entries=$(TZ=Asia/Tokyo zipinfo -T "$zip" | awk 'NF == 8 && $3 == "unx"')
if awk -v times="^($times)\$" '
     !(($1 == "-rwxr-xr-x" && $8 ~ /cyclemax\.exe$/ || $1 == "-rw-r--r--" && $8 !~ /\.exe$/) &&
       $5 ~ /^[tb]-$/ && $6 == "defX" && $7 ~ times)' <<<"$entries" | grep .; then
  fail "the zip holds the entries above with another mode, a field of their own, another compression, or another time than $times"
fi
[ "$(wc -l <<<"$entries")" -eq 5 ] || fail "zipinfo lists: $entries"

mkdir "$scratch/fresh"
unzip -q "$zip" -d "$scratch/fresh"
unpacked=$scratch/fresh/$top

# Text for Notepad: ASCII, every line ended by CR LF.
for text in LICENSE.txt MANUAL.txt README.txt pairs.txt; do
  file=$unpacked/$text
  if LC_ALL=C grep -q -n -E $'(^|[^\r])$|[^\t\r -~]' "$file" ||
     [ "$(tail -c 2 "$file" | od -An -c | tr -d ' ')" != '\r\n' ]; then
    fail "$text has a line not ended by CR LF, or a byte that is not plain text"
  fi
done
tr -d '\r' <"$unpacked/LICENSE.txt" | diff LICENSE - || fail "LICENSE.txt is not LICENSE"
tr -d '\r' <"$unpacked/pairs.txt" | diff examples/pairs.txt - || fail "pairs.txt is not examples/pairs.txt"
grep -q -F "cyclemax $version for Windows" "$unpacked/README.txt" ||
  fail "README.txt does not name version $version"
grep -q -F "a $bits-bit console program" "$unpacked/README.txt" ||
  fail "README.txt does not say the program is $bits-bit"
for said in 'cmd.exe' 'PowerShell' 'Ctrl-Z' 'UTF-16'; do
  grep -q -F "$said" "$unpacked/README.txt" || fail "README.txt says nothing of $said"
done
# The manual as groff renders it: its sections, and the version in its foot.
for heading in NAME SYNOPSIS DESCRIPTION 'EXIT STATUS' DIAGNOSTICS; do
  grep -q -x "$heading"$'\r' "$unpacked/MANUAL.txt" || fail "MANUAL.txt has no $heading section"
done
grep -q -E "^cyclemax $version  " "$unpacked/MANUAL.txt" || fail "MANUAL.txt is not for version $version"
bash tests/packaging/check_windows_manual.sh "$unpacked/MANUAL.txt" || fail "MANUAL.txt is not written for Windows"

exe=$unpacked/cyclemax.exe
description=$(file -b "$exe")
[[ "$description" == "$machine"* ]] ||
  fail "cyclemax.exe is not a $bits-bit console program: $description"
objdump=$tools-objdump
if "$objdump" -h "$exe" | grep -F .debug; then
  fail "cyclemax.exe keeps the debug sections above"
fi
# Output is taken whole before it is searched or cut: a reader that leaves
# early would fail the writer, and so the pipeline.
symbols=$("$objdump" -t "$exe") || fail "$objdump cannot read cyclemax.exe"
grep -q -x 'no symbols' <<<"$symbols" || fail "cyclemax.exe keeps its symbol table"

# The version resource, read back out of the program.
"$tools-windres" -i "$exe" -O rc >"$scratch/resource.rc"
numeric=${version//./, }
grep -q -x " FILEVERSION $numeric, 0" "$scratch/resource.rc" &&
  grep -q -x " PRODUCTVERSION $numeric, 0" "$scratch/resource.rc" ||
  fail "the version resource's numbers are not $version: $(cat "$scratch/resource.rc")"
copyright=$(grep '^Copyright (c) ' LICENSE)
for value in "FileDescription|console filter that answers 3n+1 range queries" \
             "ProductName|cyclemax" "FileVersion|$version" "ProductVersion|$version" \
             "LegalCopyright|$copyright" "OriginalFilename|cyclemax.exe"; do
  line="      VALUE \"${value%%|*}\", \"${value#*|}\""
  grep -q -x -F "$line" "$scratch/resource.rc" ||
    fail "the version resource lacks $line: $(cat "$scratch/resource.rc")"
done
# Readers find the strings by the language and code page the translation
# names: its block must carry that name.
read -r language code_page < <(sed -n 's/^ *VALUE "Translation", \(0x[0-9A-Fa-f]*\), \([0-9]*\)$/\1 \2/p' \
  "$scratch/resource.rc") || true
strings_block=$(sed -n 's/^ *BLOCK "\([0-9A-Fa-f]\{8\}\)"$/\1/p' "$scratch/resource.rc")
[ -n "${language:-}" ] && [ "${strings_block^^}" = "$(printf '%04X%04X' "$language" "${code_page:-0}")" ] ||
  fail "the version resource's strings ($strings_block) are not in the translation it names (${language:-none}, ${code_page:-none})"

# Wine keeps its prefix beside the Windows build, where the end-to-end cases
# made it.
export WINEPREFIX=$build/wineprefix WINEARCH=win$bits WINEDEBUG=-all
# The first command README.txt gives, as a user types it at the prompt.
first=$(tr -d '\r' <"$unpacked/README.txt" | sed -n 's/^  \(cyclemax .*\)$/\1/p' | sed -n 1p)
[ "$first" = "cyclemax < pairs.txt" ] || fail "README.txt's first command is: $first"
(cd "$unpacked" && wine cmd /c "$first" </dev/null >"$scratch/answers") ||
  fail "README.txt's first command ended with status $?"
expect_pairs_answers "$scratch/answers"
version_text=$(cd "$unpacked" && wine cyclemax.exe --version </dev/null) ||
  fail "the unzipped program's --version ended with status $?"
told=$(head -n 2 <<<"$version_text" | tr -d '\r')
[ "$told" = "cyclemax $version
$copyright" ] || fail "the unzipped program's --version tells: $told"
echo "windows zip: ok"
