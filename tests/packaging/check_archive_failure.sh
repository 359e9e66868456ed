#!/usr/bin/env bash
# check_archive_failure: where the tar or the gzip of a package's tarball
# fails, or was not found, the step fails and leaves no archive, not even
# one from before, as cpack would go on to ship it; with both working it
# makes the archive, its entries with the build's time. The same for the
# static tarball's and the zip's own steps where they stop before that:
# files not in a folder named as the package, or no zip.
set -euo pipefail
script=$(cd "$(dirname "$0")/../.." && pwd)/cmake/reproducible_tar.cmake
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"
mkdir -p stage/top
echo text >stage/top/file
printf 'cmake_minimum_required(VERSION 3.25)\ninclude("%s")\ncyclemax_reproducible_tar("%s" "%s" top)\n' \
  "$script" "$scratch/out.tar.gz" "$scratch/stage" >run.cmake
make_with() {  # make_with TAR GZIP, - for one that was not found
  cmake -DCPACK_CYCLEMAX_TAR="${1#-}" -DCPACK_CYCLEMAX_GZIP="${2#-}" -DCPACK_SOURCE_DATE_EPOCH=1 \
    -P run.cmake
}
# A failing tool by its path: CMake takes the bare name false as not found.
false=$(type -P false)
for tools in "$false gzip" "tar $false" "- gzip" "tar -"; do
  read -r tar gzip <<<"$tools"
  echo 'a former archive' >out.tar.gz
  if make_with "$tar" "$gzip" 2>errors; then
    echo "the tarball step succeeds with $tar and $gzip" >&2
    exit 1
  fi
  if [ -e out.tar.gz ]; then
    echo "the tarball step leaves an archive with $tar and $gzip" >&2
    exit 1
  fi
  # A tool that was not found is named as such.
  if [[ $tools == *-* ]] && ! grep -q -F "which was not found" errors; then
    echo "the tarball step does not say a tool was not found: $(cat errors)" >&2
    exit 1
  fi
done
make_with tar gzip
[ "$(tar -tzf out.tar.gz)" = "$(printf 'top/\ntop/file')" ] || { echo "the archive lists: $(tar -tzf out.tar.gz)" >&2; exit 1; }
# Each entry with the build's time, one second after 1970 began.
times=$(TZ=UTC0 tar --full-time -tvzf out.tar.gz | awk '{print $4, $5}' | sort -u)
[ "$times" = "1970-01-01 00:00:01" ] || { echo "the archive's entries have the times: $times" >&2; exit 1; }

# The steps run by cpack, stopped before their archive is made: CPack's
# own, left from before, must be gone.
tarball_step=$(dirname "$script")/tarball_package.cmake
zip_step=$(dirname "$script")/zip_package.cmake
mkdir -p package/_CPack_Packages/cyclemax-7.7.7-other
for step in "$tarball_step" "$zip_step"; do
  echo 'CPack'"'"'s own' >package/cyclemax-7.7.7.archive
  if cmake -DCPACK_PACKAGE_FILES="$scratch/package/cyclemax-7.7.7.archive" \
       -DCPACK_PACKAGE_FILE_NAME=cyclemax-7.7.7 -DCPACK_CYCLEMAX_ZIP= \
       -DCPACK_TEMPORARY_DIRECTORY="$scratch/package/_CPack_Packages/cyclemax-7.7.7-other" \
       -P "$step" 2>/dev/null; then
    echo "$(basename "$step") succeeds without its folder or its tool" >&2
    exit 1
  fi
  if [ -e package/cyclemax-7.7.7.archive ]; then
    echo "$(basename "$step") leaves CPack's own archive when it stops" >&2
    exit 1
  fi
done
