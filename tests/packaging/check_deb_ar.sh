#!/usr/bin/env bash
# check_deb_ar AR: cmake/deb_package.cmake, given a package whose members
# have odd lengths and a builder's modes, writes its outer archive again
# with each member byte for byte, in order, owned by root, 0644 and of the
# build's time, each odd one padded as ar asks.
set -euo pipefail
ar=$1
script=$(cd "$(dirname "$0")/../.." && pwd)/cmake/deb_package.cmake
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"
mkdir in
printf '2.0\n' >in/debian-binary
printf 'odd' >in/control.tar.gz
printf 'odder' >in/data.tar.gz
chmod 600 in/control.tar.gz
(cd in && "$ar" qc ../package.deb debian-binary control.tar.gz data.tar.gz)
# Under the policies of the project, as cpack runs it.
printf 'cmake_minimum_required(VERSION 3.25)\ninclude("%s")\n' "$script" >run.cmake
cmake -DCPACK_PACKAGE_FILES="$scratch/package.deb" -DCPACK_TOPLEVEL_DIRECTORY="$scratch/top" \
  -DCPACK_CYCLEMAX_AR="$ar" -DCPACK_SOURCE_DATE_EPOCH=1700000000 -P run.cmake
# Its work files are in cpack's own folder, not wherever the build runs.
[ -n "$(ls top 2>/dev/null)" ] || { echo "nothing was made in cpack's folder" >&2; exit 1; }
expected="rw-r--r-- 0/0      4 Nov 14 22:13 2023 debian-binary
rw-r--r-- 0/0      3 Nov 14 22:13 2023 control.tar.gz
rw-r--r-- 0/0      5 Nov 14 22:13 2023 data.tar.gz"
listed=$(TZ=UTC0 LC_ALL=C "$ar" tv package.deb)
if [ "$listed" != "$expected" ]; then
  printf 'the package lists:\n%s\nnot:\n%s\n' "$listed" "$expected" >&2
  exit 1
fi
for member in debian-binary control.tar.gz data.tar.gz; do
  "$ar" p package.deb "$member" | cmp - "in/$member" || { echo "$member is not the same bytes" >&2; exit 1; }
done
# Each header at an even offset: 8 + 3 x 60 + 4 + 3 + 1 + 5 + 1.
[ "$(stat -c %s package.deb)" -eq 202 ] || { echo "the package is $(stat -c %s package.deb) bytes, not 202" >&2; exit 1; }
# Byte for byte as dpkg-deb writes it: ar lists only part of a header, and
# the mode in full (100644), not its permission bits alone.
header() { printf '%-16s%-12s%-6s%-6s%-8s%-10s`\n' "$1" 1700000000 0 0 100644 "$2"; }
{ printf '!<arch>\n'; header debian-binary 4; printf '2.0\n'; header control.tar.gz 3; printf 'odd\n'
  header data.tar.gz 5; printf 'odder\n'; } >expected.deb
cmp package.deb expected.deb || { echo "the package's headers are not as dpkg-deb writes them" >&2; exit 1; }
