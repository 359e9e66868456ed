#!/usr/bin/env bash
# Installs the built tree under a scratch DESTDIR and builds the Debian
# package, then checks that each holds exactly the program, its manual page
# and its README, copyright and changelog; that the install, under umask
# 002, makes its folders 0755; that the package, made under umask 077,
# holds them and its members owned by root, 0755 and 0644; that the folder
# the installed --help names holds that README, the user's part of
# README.md; that lintian finds nothing to report in the package beyond the
# one note kept below; that the program is hardened; that the documents are
# in the forms Debian asks for; that every version shown is project()'s;
# and that the packaged program answers. Changes nothing on the system.
#
# tests/packaging/check_install.sh [BUILD [ARCHITECTURE]]: a cross build names the Debian
# architecture its package is for; its program then runs under the emulator
# its toolchain file names.
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
architecture=${2:-$(dpkg --print-architecture)}
cd "$(dirname "$0")/../.."
source tests/packaging/release_checks.sh
version=$(project_version)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# The machine the program is built for, as file(1) names it.
case $architecture in
  amd64) machine='x86-64' ;;
  arm64) machine='ARM aarch64' ;;
  armhf) machine='ARM, EABI5' ;;
  *) fail "no machine known for the architecture $architecture" ;;
esac
emulator=()
toolchain=$(sed -n 's/^CMAKE_TOOLCHAIN_FILE:[A-Z]*=//p' "$build/CMakeCache.txt")
if [ -n "$toolchain" ]; then
  echo 'include("${TOOLCHAIN}")
message("${CMAKE_CROSSCOMPILING_EMULATOR}")' >"$scratch/emulator.cmake"
  IFS=';' read -r -a emulator < <(cmake -DTOOLCHAIN="$toolchain" -P "$scratch/emulator.cmake" 2>&1)
fi

expect_files() {  # expect_files ROOT: the files below ROOT, sorted, are these
  local found
  found=$(cd "$1" && find . -type f | sort)
  if [ "$found" != "./bin/cyclemax
./share/doc/cyclemax/README.md.gz
./share/doc/cyclemax/changelog.gz
./share/doc/cyclemax/copyright
./share/man/man1/cyclemax.1.gz" ]; then
    echo "unexpected files under $1:" >&2
    echo "$found" >&2
    exit 1
  fi
}

# expect_named_docs ROOT PROGRAM: the --help of PROGRAM, installed under
# ROOT, names the manual and a folder that, under ROOT, holds the README as
# gzip -9n makes it, its text the user's part of README.md.
expect_named_docs() {
  local help folder
  help=$("${emulator[@]}" "$2" --help)
  grep -q -x -F 'Full documentation: man cyclemax, and README.md.gz in the folder' <<<"$help" ||
    fail "$2 --help does not point to man cyclemax and the README: $help"
  folder=$(sed -n '/^Full documentation: /{n;s/^  //p;}' <<<"$help")
  [[ "$folder" == /* ]] || fail "$2 --help names no folder: $help"
  [ -f "$1$folder/README.md.gz" ] || fail "$2 --help names $folder, which holds no README.md.gz under $1"
  expect_gzip_9n "$1$folder/README.md.gz"
  # The whole README, its links to files of the source turned into mentions.
  sed -E 's/\[([^]]+)\]\(\1\)/`\1` in the source/g; s/\[([^]]+)\]\(([^):#]+)\)/\1 (`\2` in the source)/g' README.md | diff - <(zcat "$1$folder/README.md.gz") ||
    fail "$1$folder/README.md.gz is not README.md with its links to the source as mentions"
  grep -q -F '## Download and install' <(zcat "$1$folder/README.md.gz") ||
    fail "the installed README has no Download and install section"
}

prefix=$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$build/CMakeCache.txt")
# Under a umask that would leave the folders open to the group.
(umask 002 && DESTDIR=$scratch/dest cmake --install "$build" >/dev/null)
expect_files "$scratch/dest$prefix"
if find "$scratch/dest" -mindepth 1 -type d ! -perm 0755 | grep .; then
  fail "the install makes the folders above with modes other than 0755"
fi
expect_named_docs "$scratch/dest" "$scratch/dest$prefix/bin/cyclemax"

# Under a builder's umask that would leave a folder or a file to its owner;
# with no generator named, the build's own: the Debian package alone.
(umask 077 && cd "$build" && cpack -B "$scratch/package" >/dev/null)
made=$(find "$scratch/package" -maxdepth 1 -type f -printf '%f\n')
[ "$made" = "cyclemax_${version}_$architecture.deb" ] ||
  fail "cpack makes, instead of cyclemax_${version}_$architecture.deb: $made"
deb=$scratch/package/$made
dpkg-deb -c "$deb"
if dpkg-deb -c "$deb" | awk '$1 !~ /^(drwxr-xr-x|-rw-r--r--|-rwxr-xr-x)$/ || $2 != "root/root"' | grep .; then
  fail "the package holds the entries above with modes other than 0755 and 0644, or not owned by root"
fi
# Every entry of both its tars of the build's one time, not the clock's.
epoch=$(sed -n 's/^set(CPACK_SOURCE_DATE_EPOCH "\([0-9]*\)")$/\1/p' "$build/CPackConfig.cmake")
[ -n "$epoch" ] || fail "$build/CPackConfig.cmake gives no package time"
times=$({ dpkg-deb --fsys-tarfile "$deb"; dpkg-deb --ctrl-tarfile "$deb"; } | TZ=UTC0 tar -tvi --full-time -f - |
  awk '{print $4, $5}' | sort -u)
[ "$times" = "$(TZ=UTC0 date -d "@$epoch" '+%Y-%m-%d %H:%M:%S')" ] ||
  fail "the package's entries have the times $times, not the build's $(TZ=UTC0 date -d "@$epoch")"
members=$(ar tv "$deb" | awk '{print $1, $2, $NF}')
[ "$members" = "rw-r--r-- 0/0 debian-binary
rw-r--r-- 0/0 control.tar.gz
rw-r--r-- 0/0 data.tar.gz" ] || fail "the package's outer archive holds, with modes and owners:
$members"
dpkg-deb -x "$deb" "$scratch/root"
expect_files "$scratch/root/usr"
expect_named_docs "$scratch/root" "$scratch/root/usr/bin/cyclemax"
dpkg-deb -f "$deb" Package Version Architecture Maintainer Depends
[ "$(dpkg-deb -f "$deb" Section)" = utils ] ||
  fail "the package's Section is $(dpkg-deb -f "$deb" Section), not utils"
[ "$(dpkg-deb -f "$deb" Architecture)" = "$architecture" ] ||
  fail "the package's Architecture is $(dpkg-deb -f "$deb" Architecture), not $architecture"
description=$(file -b "$scratch/root/usr/bin/cyclemax")
[[ "$description" == *"$machine"* ]] || fail "the packaged program is not for $machine: $description"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] ||
  fail "the package's Version is $(dpkg-deb -f "$deb" Version), not $version"
# The program needs at least libc: a package that depends on nothing has
# lost its shared-library scan. Each dependency names a package of the
# target as it is installed there: libc6, not the build machine's libc6:arm64
# or libc6-arm64-cross.
depends=$(dpkg-deb -f "$deb" Depends)
if [ -z "$depends" ]; then
  echo "the package declares no dependencies" >&2
  exit 1
fi
grep -q -w 'libc6' <<<"$depends" || fail "the package does not depend on libc6: $depends"
if grep -E -e ':[a-z0-9]+( |,|$)' -e '-cross( |,|$)' <<<"$depends"; then
  fail "the package depends on the build machine's names for the target's libraries (above)"
fi
# The C library it states is the lowest that serves the program: the newest
# GLIBC_ symbol version the program asks for.
version_info=$(LC_ALL=C readelf --version-info --wide "$scratch/root/usr/bin/cyclemax") ||
  fail "readelf cannot read the packaged program's symbol versions"
needed=$(grep -o -E 'Name: GLIBC_[0-9.]+' <<<"$version_info" | sed 's/^Name: GLIBC_//' | sort -V | tail -n 1)
[ -n "$needed" ] || fail "the packaged program asks for no GLIBC_ symbol version"
stated=$(sed -n -E 's/(^|.*, )libc6 \(>= ([^)]+)\).*/\2/p' <<<"$depends")
[ "$stated" = "$needed" ] ||
  fail "the package depends on libc6 ${stated:+(>= $stated)}, but its program needs GLIBC_$needed: $depends"

# A command's output is taken whole before it is cut or searched: a reader
# that leaves early would fail the writer, and so the pipeline.

expect_lintian_clean "$deb" "$scratch"

# The hardening lintian cannot see: the canaries are in the program, and
# every source of it was compiled with fortification.
symbols=$(LC_ALL=C readelf --dyn-syms -W "$scratch/root/usr/bin/cyclemax") ||
  fail "readelf cannot read the packaged program"
grep -q -w '__stack_chk_fail' <<<"$symbols" || fail "the packaged program has no stack protector"
python3 - "$build/compile_commands.json" <<'PY' || fail "the program's sources were not all compiled with -D_FORTIFY_SOURCE=3"
import json, re, sys
entries = [e for e in json.load(open(sys.argv[1])) if "/src/" in e["file"]]
# The last level given is the one that holds.
unfortified = [e["file"] for e in entries if re.findall(r"-D_FORTIFY_SOURCE=(\d)", e["command"])[-1:] != ["3"]]
print("\n".join(unfortified), file=sys.stderr)
sys.exit(1 if unfortified or not entries else 0)
PY

# Landing pads, return addresses signed, no executable stack.
python3 tests/packaging/check_hardening.py "$build" "$scratch/root/usr/bin/cyclemax"

doc=$scratch/root/usr/share/doc/cyclemax
expect_gzip_9n "$scratch/root/usr/share/man/man1/cyclemax.1.gz"
expect_gzip_9n "$doc/changelog.gz"
zcat "$doc/changelog.gz" >"$scratch/changelog"
[ "$(dpkg-parsechangelog -l "$scratch/changelog" -S Version)" = "$version" ] ||
  fail "the changelog's last entry is not for version $version"
# Its items are NEWS.md's, each line laid out as Debian's changelogs lay
# out an item and its further lines.
diff <(sed -n -e 's/^- /  * /p;t' -e 's/^  \([^ ]\)/    \1/p' NEWS.md | tr -d '`') \
  <(grep -E '^(  \* |    )' "$scratch/changelog") ||
  fail "the changelog's items are not NEWS.md's, as a changelog lays them out (above)"
zcat "$scratch/root/usr/share/man/man1/cyclemax.1.gz" >"$scratch/page"
page_title=$(grep -m 1 '^\.TH ' "$scratch/page" || true)
[[ "$page_title" == ".TH CYCLEMAX 1 "*" \"cyclemax $version\" "* ]] ||
  fail "the manual page's title line is not for version $version: $page_title"

# The copyright file is the machine-readable form of LICENSE.
[ "$(head -n 1 "$doc/copyright")" = 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ] ||
  fail "the copyright file is not in the machine-readable format"
# A blank line would end the paragraph: a break in the text is " ." instead.
if grep -n -x '[[:space:]]*' "$doc/copyright" | grep -v -x -E '[0-9]+:' | grep .; then
  fail "the copyright file has the blank lines above inside a paragraph"
fi
holder=$(sed -n 's/^Copyright (c) //p' LICENSE)
grep -qx "Copyright: $holder" "$doc/copyright" || fail "the copyright file does not name $holder"
# Each line of the licence text goes on its field, indented.
if sed -n '/^License: Expat$/,$p' "$doc/copyright" | tail -n +2 | grep -n -v '^ '; then
  fail "the copyright file's licence text has the lines above not indented"
fi
sed -n '/^License: Expat$/,$p' "$doc/copyright" | tail -n +2 | sed 's/^ //; s/^\.$//' >"$scratch/licence"
sed -n '/^Permission is hereby granted/,$p' LICENSE | diff - "$scratch/licence" ||
  fail "the copyright file's licence text is not LICENSE's"

# project() is the one place the version is written by hand; the history
# of changes names each version, and the build holds its newest to project().
if others=$(git grep -n -E "(^|[^0-9])${version//./\\.}([^0-9]|\$)" -- ':!CMakeLists.txt' ':!NEWS.md'); then
  fail "the version $version is written by hand outside CMakeLists.txt:
$others"
fi

version_text=$("${emulator[@]}" "$scratch/root/usr/bin/cyclemax" --version) ||
  fail "the packaged program's --version ended with status $?"
told=$(head -n 2 <<<"$version_text")
[ "$told" = "cyclemax $version
$(grep '^Copyright (c) ' LICENSE)" ] || fail "the packaged program's --version tells: $told"

answer=$(printf '1 10\n' | "${emulator[@]}" "$scratch/root/usr/bin/cyclemax")
if [ "$answer" != $'1 10 20\r' ]; then
  echo "the packaged program answered: $answer" >&2
  exit 1
fi
echo "install and package: ok"
