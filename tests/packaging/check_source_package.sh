#!/usr/bin/env bash
# Makes the source archive from the build tree BUILD, as `make package_source`
# does, and checks that it holds exactly the files git tracks and the time
# stamp, under one folder named for the version, each folder 0755 and each
# file 0644 or 0755 under any umask, and that nothing else is copied on the
# way; that options for tar and gzip in the builder's environment change
# none of its bytes; that, unpacked in a fresh directory, it builds and
# answers examples/pairs.txt with the README's run command; and that a
# checkout that tracks no file makes no archive.
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
cd "$(dirname "$0")/../.."
source tests/packaging/release_checks.sh
version=$(project_version)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# Under a builder's umask that would leave a folder or a file to its owner.
(umask 077 && cd "$build" && cpack --config CPackSourceConfig.cmake -B "$scratch/package" >/dev/null)
archive=$scratch/package/cyclemax-$version.tar.gz
[ -f "$archive" ] || fail "no cyclemax-$version.tar.gz among: $(ls "$scratch/package")"
expect_same_with_builder_options "$archive" "$build" cpack --config CPackSourceConfig.cmake
# Here the build trees are inside the checkout.
expect_only_tracked_copied "$scratch/package/_CPack_Packages/Linux-Source/TGZ/cyclemax-$version" .

expect_gzip_9n "$archive"
top=cyclemax-$version/
tar -tzvf "$archive" >"$scratch/listing"
if grep -v -E "^[-d]" "$scratch/listing"; then
  fail "the source archive holds entries other than files and folders"
fi
if awk '$1 !~ /^(drwxr-xr-x|-rw-r--r--|-rwxr-xr-x)$/' "$scratch/listing" | grep .; then
  fail "the source archive holds the entries above with modes other than 0755 and 0644"
fi
tar -tzf "$archive" >"$scratch/names"
if grep -v -F -x -e "$top" "$scratch/names" | grep -v -F "$top" | grep .; then
  fail "the source archive holds the entries above outside $top"
fi
grep -v '/$' "$scratch/names" | sed "s|^$top||" | grep -v -x SOURCE_DATE_EPOCH | sort >"$scratch/archived"
git ls-files | sort >"$scratch/tracked"
diff "$scratch/tracked" "$scratch/archived" ||
  fail "the source archive (+) does not hold exactly the tracked files (-) and SOURCE_DATE_EPOCH"
# The time a build from the archive takes, where there is no git.
stamp=$(tar -xzOf "$archive" "${top}SOURCE_DATE_EPOCH")
[ "$stamp" = "${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct)}" ] ||
  fail "the source archive's SOURCE_DATE_EPOCH is $stamp, not the last commit's time"
# Scripts keep their execute bit; the stamp has none.
awk '$1 ~ /^-/ {print substr($1, 4, 1), $6}' "$scratch/listing" | sed "s| $top| |" | sort -k 2 >"$scratch/archived_modes"
{ git ls-files -s | awk '{print ($1 == "100755" ? "x" : "-"), $4}'; echo "- SOURCE_DATE_EPOCH"; } |
  sort -k 2 >"$scratch/tracked_modes"
diff "$scratch/tracked_modes" "$scratch/archived_modes" ||
  fail "the source archive (+) does not keep the tracked files' execute bits, and the stamp none (-)"

# The README's command for a first build, run where the archive was unpacked.
run_command=$(sed -n 's/^    \(cmake -S \. -B build && .*\)$/\1/p' README.md)
[ "$(wc -l <<<"$run_command")" -eq 1 ] && [ -n "$run_command" ] ||
  fail "the README does not show one run command"
mkdir "$scratch/fresh"
tar -xzf "$archive" -C "$scratch/fresh"
# Its last step runs the filter; what the steps before it print is the build's.
(cd "$scratch/fresh/$top" && bash -c "${run_command% && *}" >"$scratch/build.log" 2>&1 &&
  bash -c "${run_command##* && }" >"$scratch/answers" 2>>"$scratch/build.log") || {
  cat "$scratch/build.log" >&2
  fail "the README's run command failed in the unpacked source: $run_command"
}
expect_pairs_answers "$scratch/answers"
# Where there is no git, the time is the archive's stamp.
grep -q -x -F -e "-- Package time: $stamp (from $scratch/fresh/${top}SOURCE_DATE_EPOCH)" "$scratch/build.log" ||
  fail "the unpacked source did not take its time from its stamp: $(grep 'Package time' "$scratch/build.log")"
# Where a distribution sets SOURCE_DATE_EPOCH, that time wins over the stamp.
override=$((stamp + 1))
configured=$(cd "$scratch/fresh/$top" &&
  SOURCE_DATE_EPOCH=$override cmake -S . -B build-override -DBUILD_TESTING=OFF 2>&1) ||
  fail "configuring the unpacked source with SOURCE_DATE_EPOCH set failed: $configured"
grep -q -x -F -e "-- Package time: $override (from the environment)" <<<"$configured" ||
  fail "SOURCE_DATE_EPOCH=$override did not override the archive's stamp: $configured"
# A checkout that tracks nothing yet (git init in the unpacked source)
# makes no archive, rather than one of the stamp alone.
(cd "$scratch/fresh/$top" && git init -q && cd build &&
  cpack --config CPackSourceConfig.cmake -B "$scratch/untracked" >"$scratch/untracked.log" 2>&1) || true
[ ! -e "$scratch/untracked/cyclemax-$version.tar.gz" ] ||
  fail "a checkout that tracks no file gives a source archive: $(tar -tzf "$scratch/untracked/cyclemax-$version.tar.gz")"
grep -q -F "git does not tell the tracked files" "$scratch/untracked.log" ||
  fail "a checkout that tracks no file gives no reason for no archive: $(cat "$scratch/untracked.log")"
echo "source package: ok"
