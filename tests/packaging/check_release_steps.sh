#!/usr/bin/env bash
# check_release_steps: packaging/make_release's own steps, with stand-ins for
# cmake and cpack that take seconds, not minutes (their packages named for
# a version of their own): every package built with its own toolchain and
# options, under umask 022 and without the builder's flags, whatever the
# caller's; the set, with SHA256SUMS, in a folder made for it and on
# standard output, and a run again in the same tree giving the same,
# without a package an older release left in the folder; a warning for
# changes not committed; a failed build or source archive shown with its
# log and ending with status 1, without SHA256SUMS; a file given for the
# folder stopping the release; and, outside a checkout, every package but
# the source archive, with the reason.
#
# tests/packaging/check_release_steps.sh [SCRIPT]: SCRIPT in place of the tree's
# packaging/make_release, to show the check finds a fault in it.
set -euo pipefail
source_tree=$(cd "$(dirname "$0")/../.." && pwd)
script=${1:-$source_tree/packaging/make_release}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "check_release_steps: $*" >&2; exit 1; }

# The stand-ins. A configure keeps its arguments, the umask and what the
# environment would give a compiler; a package holds them, named as the
# build is; FAIL names a build (or "source") whose step fails.
mkdir "$scratch/bin"
cat >"$scratch/bin/cmake" <<'EOF'
#!/usr/bin/env bash
set -eu
if [ "$1" = --build ]; then
  [ "$#" -eq 4 ] && [ "$3" = -j ] && [ -f "$2/configured" ] || { echo "cmake called as: $*"; exit 1; }
  echo "the build log of $(basename "$2")"
  [ "${FAIL:-}" != "$(basename "$2")" ] || { echo "the build of $(basename "$2") fails"; exit 1; }
  exit 0
fi
[ "$1 $2 $3" = "-S . -B" ] || { echo "cmake called as: $*"; exit 1; }
mkdir -p "$4"
{ echo "options: ${*:5}"; echo "umask: $(umask)"
  echo "environment: ${CFLAGS-}${CXXFLAGS-}${CPPFLAGS-}${LDFLAGS-}${RCFLAGS-}${CC-}${CXX-}${RC-}${CMAKE_TOOLCHAIN_FILE-}${GZIP-}${TAR_OPTIONS-}${ZIPOPT-}"
} >"$4/configured"
EOF
cat >"$scratch/bin/cpack" <<'EOF'
#!/usr/bin/env bash
set -eu
name=$(basename "$PWD")
[ -f configured ] || { echo "cpack run outside a build tree: $PWD"; exit 1; }
if [ "$1" = --config ]; then
  [ "$2 $3" = "CPackSourceConfig.cmake -B" ] || { echo "cpack called as: $*"; exit 1; }
  echo "the source log"
  [ "${FAIL:-}" != source ] || { echo "the source archive fails"; exit 1; }
  mkdir -p "$4" && echo source >"$4/cyclemax-7.7.7.tar.gz"
  exit 0
fi
[ "$1 $3" = "-G -B" ] || { echo "cpack called as: $*"; exit 1; }
# Beside the package, CPack's own folders, which are not packages.
mkdir -p "$4/_CPack_Packages" "$4/cyclemax_folder"
# Named as CPack names them: a Debian package with underscores, the rest
# with dashes.
case $2 in DEB) file=cyclemax_7.7.7_$name.$2 ;; *) file=cyclemax-7.7.7-$name.$2 ;; esac
{ echo "generator: $2"; cat configured; } >"$4/$file"
echo "not a package" >"$4/_CPack_Packages/cyclemax_work"
EOF
chmod +x "$scratch/bin/cmake" "$scratch/bin/cpack"

repository=$scratch/repository
mkdir -p "$repository/packaging"
cp "$script" "$repository/packaging/make_release"
echo "a tracked file" >"$repository/tracked"
git -C "$repository" init -q
git -C "$repository" add -A
git -C "$repository" -c user.name=check -c user.email=check@localhost commit -q -m "the release script"

# release WHERE [VARIABLE=VALUE...]: make_release in WHERE, with the
# stand-ins, a builder's flags and a narrow umask; its status in $status.
release() {
  local where=$1
  shift
  status=0
  (cd "$where" && umask 077 && env PATH="$scratch/bin:$PATH" CFLAGS=-O0 CXXFLAGS=-O0 CPPFLAGS=-DX \
     LDFLAGS=-s RCFLAGS=-v CC=cc CXX=c++ RC=windres CMAKE_TOOLCHAIN_FILE=/toolchain.cmake \
     GZIP=-1 TAR_OPTIONS=-v ZIPOPT=-0 "$@" packaging/make_release "$dist") \
    </dev/null >"$scratch/out" 2>"$scratch/err" || status=$?
}
builds="arm64 armhf linux-aarch64 linux-armhf linux-x86_64 native win32 win64"
packages=$(for name in $builds; do
  case $name in win*) echo "cyclemax-7.7.7-$name.ZIP" ;; linux-*) echo "cyclemax-7.7.7-$name.TGZ" ;;
    *) echo "cyclemax_7.7.7_$name.DEB" ;; esac
done | LC_ALL=C sort)
expect_set() {  # expect_set NAMES: the folder holds NAMES and SHA256SUMS for them
  [ "$(ls "$dist" | LC_ALL=C sort)" = "$(printf '%s\n' "$1" SHA256SUMS | LC_ALL=C sort)" ] ||
    fail "the release folder holds: $(ls "$dist")"
  [ "$(cut -d ' ' -f 3 "$dist/SHA256SUMS")" = "$1" ] ||
    fail "SHA256SUMS lists: $(cat "$dist/SHA256SUMS")"
  (cd "$dist" && sha256sum --quiet -c SHA256SUMS) || fail "SHA256SUMS does not verify"
  diff "$dist/SHA256SUMS" "$scratch/out" || fail "the release does not end by printing SHA256SUMS"
}

# Into a folder not made yet.
dist=$scratch/releases/dist
release "$repository"
[ "$status" -eq 0 ] || fail "the release ended with status $status: $(cat "$scratch/err")"
[ ! -s "$scratch/err" ] || fail "a clean checkout's release warns: $(cat "$scratch/err")"
all=$(printf '%s\n' "$packages" cyclemax-7.7.7.tar.gz | LC_ALL=C sort)
expect_set "$all"
for name in $builds; do
  package=$(ls "$dist"/cyclemax[-_]7.7.7[-_]"$name".*)
  grep -q -x "umask: 0022" "$package" || fail "$name was built under another umask: $(cat "$package")"
  grep -q -x "environment: " "$package" || fail "$name was built with the builder's flags: $(cat "$package")"
  options=$(sed -n 's/^options: //p' "$package")
  case $name in
    native | linux-x86_64) toolchain="" ;;
    win32) toolchain=i686-w64-mingw32 ;;
    win64) toolchain=x86_64-w64-mingw32 ;;
    arm64 | linux-aarch64) toolchain=aarch64-linux-gnu ;;
    *) toolchain=arm-linux-gnueabihf ;;
  esac
  expected="-DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF"
  [ -z "$toolchain" ] || expected+=" -DCMAKE_TOOLCHAIN_FILE=$repository/cmake/$toolchain.cmake"
  case $name in linux-*) expected+=" -DCYCLEMAX_STATIC=ON" ;; esac
  case $package in *.DEB) expected+=" -DCMAKE_INSTALL_PREFIX=/usr" ;; esac
  [ "$options" = "$expected" ] || fail "$name was configured with: $options"
done
first=$(cat "$dist/SHA256SUMS")

# Again in the same tree, its builds and set left from the run before, and a
# package of an older version, which the new set replaces; under a locale
# that sorts the names otherwise, as it passes over their dashes.
echo stale >"$dist/cyclemax_0.0.1_amd64.deb"
mkdir "$scratch/locales"
localedef -i en_US -f UTF-8 "$scratch/locales/en_US.UTF-8" 2>/dev/null ||
  fail "cannot make the en_US.UTF-8 locale (Debian: locales)"
release "$repository" LOCPATH="$scratch/locales" LC_ALL=en_US.UTF-8
[ "$status" -eq 0 ] || fail "a second release in the same tree ended with status $status: $(cat "$scratch/err")"
[ "$(cat "$dist/SHA256SUMS")" = "$first" ] || fail "a second release gives another set"
expect_set "$all"

# Changes not committed are said to be in the packages.
echo "changed" >>"$repository/tracked"
release "$repository"
[ "$status" -eq 0 ] || fail "the release of a changed tree ended with status $status"
grep -q -F "make_release: the tree has changes not committed" "$scratch/err" ||
  fail "the release of a changed tree does not say so: $(cat "$scratch/err")"
git -C "$repository" checkout -q -- tracked

# A failed step: its log, the step named, status 1, and no SHA256SUMS.
for step in armhf source; do
  release "$repository" FAIL=$step
  [ "$status" -eq 1 ] || fail "with a failed $step step the release ended with status $status"
  case $step in
    source) said="make_release: the source archive failed" log="the source archive fails" ;;
    *) said="make_release: the $step package failed" log="the build of $step fails" ;;
  esac
  grep -q -x -F "$said (above)" "$scratch/err" || fail "a failed $step step is not told: $(cat "$scratch/err")"
  grep -q -x -F "$log" "$scratch/err" || fail "a failed $step step's log is not shown: $(cat "$scratch/err")"
  [ ! -e "$dist/SHA256SUMS" ] || fail "a failed $step step leaves SHA256SUMS"
done

# A file where the folder would be: the release stops there, and the file
# stays as it was.
folder=$dist
dist=$scratch/a-file
echo "not a folder" >"$dist"
release "$repository"
[ "$status" -ne 0 ] || fail "a release into a file ended with status 0"
[ "$(cat "$dist")" = "not a folder" ] || fail "a release into a file changes it"
dist=$folder

# Outside a checkout: every package but the source archive, and why not.
unpacked=$scratch/unpacked
mkdir "$unpacked"
cp -r "$repository/packaging" "$unpacked/"
release "$unpacked"
[ "$status" -eq 0 ] || fail "the release outside a checkout ended with status $status: $(cat "$scratch/err")"
grep -q -F "make_release: no source archive: it is made from a git checkout" "$scratch/err" ||
  fail "the release outside a checkout does not say why it made no source archive"
expect_set "$packages"
echo "release steps: ok"
