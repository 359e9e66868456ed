# Shared by the package checks; sourced, from the top of the tree.

fail() {
  echo "$*" >&2
  exit 1
}

# expect_gzip_9n FILE: compressed as gzip -9n does, with no file name and
# no time stamp, so that the same files always give the same bytes.
expect_gzip_9n() {
  local header
  header=$(od -An -tu1 -N10 "$1" | tr -s ' ' | sed 's/^ //')
  read -r id1 id2 method flags t1 t2 t3 t4 extra _ <<<"$header"
  if [ "$id1 $id2 $method" != "31 139 8" ] || [ $((flags & 8)) -ne 0 ] ||
     [ "$t1$t2$t3$t4" != 0000 ] || [ "$extra" != 2 ]; then
    fail "$1 is not compressed as by gzip -9n (header: $header)"
  fi
}

# The version as project() states it: the one place it is written.
project_version() {
  local version
  version=$(sed -n 's/^project(cyclemax VERSION \([0-9][0-9.]*\).*/\1/p' CMakeLists.txt)
  [ -n "$version" ] || fail "no version in CMakeLists.txt's project()"
  echo "$version"
}

# expect_pairs_answers FILE: FILE holds the answers to examples/pairs.txt,
# byte for byte.
expect_pairs_answers() {
  local expected
  expected=$(printf '1 10 20\r\n100 200 125\r\n201 210 89\r\n900 1000 174\r\n10 1 20\r\n31 5 112\r\n' | od -An -c)
  if [ "$(od -An -c <"$1")" != "$expected" ]; then
    echo "answers to examples/pairs.txt in $1:" >&2
    od -An -c <"$1" >&2
    exit 1
  fi
}

# expect_lintian_clean DEB SCRATCH: lintian, pedantic and with notes shown,
# finds nothing in DEB but the one note kept: fortification is on, but no
# call has a checked form to take, as read's buffer has no size known where
# it is called and poll's count is checked when it is compiled.
expect_lintian_clean() {
  local kept='hardening-no-fortify-functions' failed=false
  lintian --display-info --pedantic --fail-on error,warning "$1" >"$2/tags" \
    2>"$2/lintian.err" || failed=true
  echo "lintian:"
  cat "$2/tags"
  grep -v 'running with root privileges is not recommended' "$2/lintian.err" >&2 || true
  $failed && fail "lintian found errors or warnings"
  # A "misspelt" word in the program that no text of src/ holds as a word
  # is a run of machine code's bytes, or a piece of a longer text the
  # compiler copies in parts ("warnin" of "warning"), that reads as one: it
  # moves with every build.
  local word
  while read -r word; do
    if git grep -q -w -F -- "$word" -- src; then
      fail "lintian finds a misspelt word in the program's own text: $word"
    fi
    grep -v -F -e "I: cyclemax: spelling-error-in-binary $word " "$2/tags" >"$2/tags.kept" || true
    mv "$2/tags.kept" "$2/tags"
  done < <(sed -n 's/^I: cyclemax: spelling-error-in-binary \([^ ]*\) .*/\1/p' "$2/tags")
  if grep -q -v -E -e "^I: cyclemax: ($kept) " -e '^$' "$2/tags"; then
    fail "lintian reports more than the notes kept"
  fi
}

# expect_same_with_builder_options ARCHIVE DIR COMMAND...: COMMAND, run in
# DIR with options for tar, gzip and zip in the environment that would
# change every byte, a default archive for tar, and a time zone east of
# UTC, makes ARCHIVE's file again, byte for byte, in $scratch.
expect_same_with_builder_options() {
  local archive=$1 dir=$2
  shift 2
  (cd "$dir" && TAR_OPTIONS='--format=posix --mode=0777 --owner=4321' GZIP=--rsyncable \
    ZIPOPT='-k -l' TAPE="$scratch/tape" TZ=IST-5:30 "$@" -B "$scratch/with-builder-options" \
    >/dev/null 2>&1) || fail "with TAR_OPTIONS, GZIP, ZIPOPT and TZ set, $* fails"
  cmp "$archive" "$scratch/with-builder-options/$(basename "$archive")" ||
    fail "options in the builder's environment change $(basename "$archive")"
}

# expect_only_tracked_copied STAGED CHECKOUT: the copy cpack made in STAGED
# of the sources in CHECKOUT, on the way to the source archive, holds only
# the files git tracks there: no build tree, package or .git is copied.
expect_only_tracked_copied() {
  (cd "$1" && find . -type f | sed 's|^\./||' | LC_ALL=C sort) >"$scratch/copied"
  git -C "$2" ls-files | LC_ALL=C sort | diff - "$scratch/copied" ||
    fail "on the way to the source archive, cpack copies more (+) or fewer (-) files than git tracks"
}
