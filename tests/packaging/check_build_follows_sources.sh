#!/usr/bin/env bash
# check_build_follows_sources SOURCE: a build configured from a clone of
# SOURCE, with the files of its tree, takes the last commit's time for its
# packages, and takes the new one when a later commit is made and the build
# is run again, without being configured by hand; the same for the user's
# part of README.md, which it installs; and sources with neither git nor a
# time stamp take the clock's time, with a warning.
set -euo pipefail
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
git clone -q "$1" "$scratch/source"
# The files as they are in SOURCE's tree, committed or not.
(cd "$1" && git ls-files -z | xargs -0 cp --parents -t "$scratch/source")
# Away from any checkout, so that no path is found relative to one.
cd "$scratch"
unset SOURCE_DATE_EPOCH
package_time() {  # the time the last configure of the build took
  sed -n 's/^-- Package time: \([0-9]*\) (from the last commit)$/\1/p' "$scratch/log" | tail -n 1
}
cmake -G "Unix Makefiles" -S "$scratch/source" -B "$scratch/build" -DBUILD_TESTING=OFF >"$scratch/log"
first=$(package_time)
[ "$first" = "$(git -C "$scratch/source" log -1 --format=%ct)" ] ||
  { echo "the build took '$first', not the last commit's time" >&2; exit 1; }
later=$((first + 86400))
GIT_COMMITTER_DATE="@$later +0000" git -C "$scratch/source" -c user.name=check \
  -c user.email=check@localhost commit -q --allow-empty -m "a later commit"
cmake --build "$scratch/build" --target cmake_check_build_system >"$scratch/log"
[ "$(package_time)" = "$later" ] ||
  { echo "after a later commit the build took '$(package_time)', not $later" >&2; exit 1; }
# A README edited since: the next build installs the new one.
sed -i '1a A line added since the build was configured.' "$scratch/source/README.md"
cmake --build "$scratch/build" --target cmake_check_build_system >"$scratch/log"
grep -q -x -F "A line added since the build was configured." "$scratch/build/README.md" ||
  { echo "after README.md was edited the build keeps the README from before" >&2; exit 1; }
# Sources with neither git nor a stamp take the clock's time, and say so.
rm -rf "$scratch/source/.git"
before=$(date +%s)
cmake -G "Unix Makefiles" -S "$scratch/source" -B "$scratch/no-git" -DBUILD_TESTING=OFF \
  >"$scratch/log" 2>"$scratch/warnings"
after=$(date +%s)
told=$(sed -n 's/^-- Package time: \([0-9]*\) (from the clock)$/\1/p' "$scratch/log")
[ -n "$told" ] && [ "$told" -ge "$before" ] && [ "$told" -le "$after" ] ||
  { echo "with neither git nor a stamp the build took '$told', not the clock's time" >&2; exit 1; }
grep -q -F "neither git nor" "$scratch/warnings" ||
  { echo "with neither git nor a stamp the build gives no warning: $(cat "$scratch/warnings")" >&2; exit 1; }
