#!/usr/bin/env bash
# Makes the release set twice with packaging/make_release, as two new users
# would, from two fresh clones of this commit at different paths: the
# second clone later than the first, under umask 002, at a path with spaces
# and a `$`, its release under umask 077 against 022, another time zone and
# locale, Debian's build flags in the environment (CFLAGS, CXXFLAGS,
# CPPFLAGS, LDFLAGS), options for gzip, tar and zip there too, and (when run
# as root) as an unprivileged user. Checks that both give the same
# SHA256SUMS, which lists every file made, and that it verifies; that on
# the way to the source archive, at the path with the `$`, only the tracked
# files are copied; that every time in every package is the last commit's,
# every owner root, and every mode the one expected; that lintian finds
# nothing new in the package built under umask 077; that the release made
# in the unpacked source archive, where there is no git, makes every
# package but the source archive, the very same, says why not that one, and
# ends with status 0, with its files dated as tar gives them (a minute
# ahead of the clock when this commit is new), a day ahead, and in 1980;
# and that two plain builds with CXXFLAGS=-g at the two paths make the
# same Debian package. Only committed work is checked.
set -euo pipefail
cd "$(dirname "$0")/../.."
source tests/packaging/release_checks.sh
version=$(project_version)
arch=$(dpkg --print-architecture)
# The time must come from the commit, with nothing set.
unset SOURCE_DATE_EPOCH
stamp=$(git log -1 --format=%ct)
if [ -n "$(git status --porcelain --untracked-files=no)" ]; then
  echo "check_reproducible: changes not committed are not in the clones checked" >&2
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
chmod 755 "$scratch"
expected="SHA256SUMS
cyclemax-$version-linux-aarch64.tar.gz
cyclemax-$version-linux-armhf.tar.gz
cyclemax-$version-linux-x86_64.tar.gz
cyclemax-$version-win32.zip
cyclemax-$version-win64.zip
cyclemax-$version.tar.gz
cyclemax_${version}_$arch.deb
cyclemax_${version}_arm64.deb
cyclemax_${version}_armhf.deb"

# release WHERE DESCRIPTION COMMAND...: runs make_release in the clone
# WHERE through COMMAND, its log kept beside the clone.
release() {
  local where=$1 description=$2
  shift 2
  echo "release set: $description"
  if ! (cd "$where" && "$@" packaging/make_release) >"$where.log" 2>&1; then
    cat "$where.log" >&2
    fail "the release ($description) failed (above)"
  fi
}

# Each clone gets one more commit, the same in both, whose author wrote it a
# day before it was committed: the packages carry the commit's time.
author_time=$((stamp - 86400))
stamp=$((stamp + 60))
recommit() {  # recommit CLONE
  (cd "$1" && GIT_AUTHOR_DATE="@$author_time +0000" GIT_COMMITTER_DATE="@$stamp +0000" \
    git -c user.name=check -c user.email=check@example.invalid commit -q --allow-empty \
      -m "A commit whose author and commit times differ")
}

first=$scratch/first
git clone -q "$PWD" "$first"
recommit "$first"
release "$first" "umask 022, UTC, C locale, $(id -un)" \
  env -u LANGUAGE TZ=UTC0 LC_ALL=C LANG=C bash -c 'umask 022 && exec "$@"' -
# Later, so that the second checkout's files and the clock are newer.
sleep 2

second="$scratch/second build, a longer \$path/cyclemax"
mkdir -p "$(dirname "$second")"
(umask 002 && git clone -q "$PWD" "$second" && recommit "$second")
# A package left by an earlier release in the folder: the new set replaces
# it, and SHA256SUMS does not list it.
mkdir "$second/dist"
echo stale >"$second/dist/cyclemax_0.0.1_$arch.deb"
# A file git does not track, named with what a pattern would take as its own.
echo notes >"$second/notes (draft)+[1].txt"
# A locale whose collation differs from C's, made here for this run alone.
mkdir "$scratch/locales"
localedef -i sv_SE -f UTF-8 "$scratch/locales/sv_SE.UTF-8" 2>/dev/null ||
  fail "cannot make the sv_SE.UTF-8 locale (Debian: locales)"
as_user=()
user_note=$(id -un)
if [ "$(id -u)" -eq 0 ]; then
  user=nobody
  group=$(id -gn "$user")
  mkdir "$scratch/home"
  chown -R "$user:$group" "$(dirname "$second")" "$scratch/home"
  as_user=(setpriv --reuid="$user" --regid="$group" --clear-groups)
  user_note=$user
else
  echo "check_reproducible: not root, so the second build runs as $(id -un) too" >&2
fi
# A Debian builder's environment: its flags for every compiler and linker,
# and options gzip, tar and zip would take.
builder_env=()
for flags in CFLAGS CXXFLAGS CPPFLAGS LDFLAGS; do
  builder_env+=("$flags=$(dpkg-buildflags --get "$flags")")
done
builder_env+=(GZIP=--rsyncable TAR_OPTIONS=--format=posix ZIPOPT=-0)
second_env=(env HOME="$scratch/home" TZ=Asia/Kathmandu LOCPATH="$scratch/locales"
            LANG=sv_SE.UTF-8 LC_ALL=sv_SE.UTF-8 "${builder_env[@]}")

# Meanwhile, the releases made from the first set's source archive, unpacked
# where there is no git: with the dates tar gives its files (the commit's,
# here a minute ahead of the clock), a day ahead of the clock, as a user
# whose clock is behind sees them, and in 1980, as from an old medium.
unpacked_dates=(as-unpacked a-day-ahead 1980)
source_releases=()
for dates in "${unpacked_dates[@]}"; do
  unpacked=$scratch/unpacked-$dates
  mkdir "$unpacked"
  tar -xzf "$first/dist/cyclemax-$version.tar.gz" -C "$unpacked" --warning=no-timestamp
  case $dates in
    a-day-ahead) find "$unpacked" -exec touch -h -d "@$(($(date +%s) + 86400))" {} + ;;
    1980) find "$unpacked" -exec touch -h -d "1980-01-01 00:00:00" {} + ;;
  esac
  (cd "$unpacked/cyclemax-$version" && [ ! -e .git ] && packaging/make_release) >"$unpacked.log" 2>&1 &
  source_releases+=($!)
done

# And a Debian package from a plain build with debug information, in each
# clone: the program keeps no path, so its build ID is the same.
debug_package() {  # debug_package CLONE: CLONE/build-debug/package/*.deb
  (cd "$1" && umask 022 && CXXFLAGS=-g cmake -S . -B build-debug -DBUILD_TESTING=OFF -DCMAKE_INSTALL_PREFIX=/usr &&
    cmake --build build-debug -j "$(nproc)" && cd build-debug && cpack -G DEB -B "$1/build-debug/package") \
    >"$1.debug.log" 2>&1
}
debug_package "$first" &
first_debug=$!

release "$second" "\$ in the path, umask 077, Asia/Kathmandu, sv_SE.UTF-8, Debian's flags, GZIP, $user_note" \
  "${as_user[@]}" "${second_env[@]}" bash -c 'umask 077 && exec "$@"' -
for i in "${!unpacked_dates[@]}"; do
  unpacked=$scratch/unpacked-${unpacked_dates[$i]}
  about="the release in the unpacked source archive, its files dated ${unpacked_dates[$i]},"
  if ! wait "${source_releases[$i]}"; then
    cat "$unpacked.log" >&2
    fail "$about failed (above)"
  fi
  grep -q -F "make_release: no source archive: it is made from a git checkout" "$unpacked.log" ||
    fail "$about did not say why it made no source archive"
  grep -q "Package time: $stamp (from .*/SOURCE_DATE_EPOCH)" \
    "$unpacked/cyclemax-$version/build-release/native.log" ||
    fail "$about did not take its time from the archive's stamp"
done
wait "$first_debug" || { cat "$first.debug.log" >&2; fail "the plain build with -g failed (above)"; }
# As the second clone's owner, whom git trusts with it.
"${as_user[@]}" env HOME="$scratch/home" bash -c "$(declare -f debug_package)"'; debug_package "$1"' - "$second" ||
  { cat "$second.debug.log" >&2; fail "the plain build with -g failed (above)"; }

# Where the checkout's path holds a `$` and spaces.
expect_only_tracked_copied \
  "$second/build-release/native/source/_CPack_Packages/Linux-Source/TGZ/cyclemax-$version" "$first"

for dist in "$first/dist" "$second/dist"; do
  [ "$(ls "$dist" | LC_ALL=C sort)" = "$expected" ] || fail "$dist holds, instead:
$(ls "$dist")"
  [ "$(awk '{print $2}' "$dist/SHA256SUMS")" = "$(sed 1d <<<"$expected")" ] ||
    fail "$dist/SHA256SUMS does not list every package: $(cat "$dist/SHA256SUMS")"
  (cd "$dist" && "${as_user[@]}" sha256sum --quiet --strict -c SHA256SUMS) ||
    fail "sha256sum -c fails in $dist"
done
if ! diff "$first/dist/SHA256SUMS" "$second/dist/SHA256SUMS"; then
  for package in $(sed 1d <<<"$expected"); do
    cmp "$first/dist/$package" "$second/dist/$package" || true
  done
  fail "the two release sets differ (above)"
fi
for dates in "${unpacked_dates[@]}"; do
  grep -v -F " cyclemax-$version.tar.gz" "$first/dist/SHA256SUMS" |
    diff - "$scratch/unpacked-$dates/cyclemax-$version/dist/SHA256SUMS" ||
    fail "the release from the source archive, its files dated $dates, differs from the one from git (above)"
done
cmp "$first"/build-debug/package/*.deb "$second"/build-debug/package/*.deb ||
  fail "the Debian packages of two plain builds with CXXFLAGS=-g at two paths differ"

# What the packages hold, read from their bytes: each of the second set,
# which had the umask, time zone and user most unlike a release machine's.
git ls-files -s | awk '$1 == "100755" {print $4}' >"$scratch/executables"
fault="the packages above hold times, owners or modes not the build's"
python3 - "$second/dist" "$version" "$arch" "$stamp" "$scratch/executables" <<'PY' || fail "$fault"
import gzip, io, struct, sys, tarfile, time, zipfile
dist, version, arch, stamp, executables = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4]), sys.argv[5]
faults = []

def gunzip(name, data):
    # gzip's own time is none or the build's.
    mtime = struct.unpack("<I", data[4:8])[0]
    if data[:3] != b"\x1f\x8b\x08" or mtime not in (0, stamp):
        faults.append(f"{name}: gzip header time {mtime}")
    return gzip.decompress(data)

def check_tar(name, data, mode_of, in_name_order=True):
    with tarfile.open(fileobj=io.BytesIO(data)) as tar:
        members = tar.getmembers()
    if not members:
        faults.append(f"{name}: empty")
    # In name order, folder by folder, as tar --sort=name writes them: the
    # order a folder is read in differs from one file system to another.
    paths = [m.name.rstrip("/").split("/") for m in members]
    if in_name_order and paths != sorted(paths):
        faults.append(f"{name}: members not in name order")
    for m in members:
        want = mode_of(m)
        got = (m.mtime, m.uid, m.gid, m.uname, m.gname, oct(m.mode))
        if got != (stamp, 0, 0, "root", "root", oct(want)):
            faults.append(f"{name}: {m.name}: time, owner, mode {got}, not {stamp}, root (0/0), {oct(want)}")

# The Debian package: its ar members, then its two tars.
deb = open(f"{dist}/cyclemax_{version}_{arch}.deb", "rb").read()
if deb[:8] != b"!<arch>\n":
    faults.append("the .deb is not an ar archive")
at, members = 8, {}
while at < len(deb):
    header = deb[at:at + 60]
    name, mtime, uid, gid, mode, size = (header[0:16], header[16:28], header[28:34],
                                         header[34:40], header[40:48], header[48:58])
    name = name.decode().strip()
    size = int(size)
    if (int(mtime), int(uid), int(gid), mode.decode().strip()) != (stamp, 0, 0, "100644"):
        faults.append(f".deb member {name}: time {int(mtime)}, owner {int(uid)}/{int(gid)}, mode {mode.decode().strip()}")
    members[name] = deb[at + 60:at + 60 + size]
    at += 60 + size + size % 2
if list(members) != ["debian-binary", "control.tar.gz", "data.tar.gz"]:
    faults.append(f".deb members {list(members)}")
# CPack writes the control files in an order of its own, the same every time.
check_tar("control.tar", gunzip("control.tar.gz", members.get("control.tar.gz", b"")),
          lambda m: 0o755 if m.isdir() else 0o644, in_name_order=False)
check_tar("data.tar", gunzip("data.tar.gz", members.get("data.tar.gz", b"")),
          lambda m: 0o755 if m.isdir() or m.name == "./usr/bin/cyclemax" else 0o644)

# The source archive: execute bits as git records them.
scripts = {f"cyclemax-{version}/{line.strip()}" for line in open(executables)}
source = open(f"{dist}/cyclemax-{version}.tar.gz", "rb").read()
check_tar("source archive", gunzip("source archive", source),
          lambda m: 0o755 if m.isdir() or m.name in scripts else 0o644)

# The static programs' tarballs: one folder named as the tarball.
for machine in ("aarch64", "armhf", "x86_64"):
    top = f"cyclemax-{version}-linux-{machine}"
    data = gunzip(f"{top}.tar.gz", open(f"{dist}/{top}.tar.gz", "rb").read())
    check_tar(f"{top}.tar.gz", data, lambda m: 0o755 if m.isdir() or m.name == f"{top}/cyclemax" else 0o644)
    with tarfile.open(fileobj=io.BytesIO(data)) as tar:
        names = tar.getnames()
    if names != [top] + [f"{top}/{name}" for name in ("LICENSE", "README.md", "cyclemax", "cyclemax.1", "pairs.txt")]:
        faults.append(f"{top}.tar.gz holds {names}")

# The zip: DOS times are the build's time in UTC, to their two seconds;
# no extra fields, which would hold other times and the builder's ids.
with zipfile.ZipFile(f"{dist}/cyclemax-{version}-win32.zip") as z:
    infos = z.infolist()
    names = [i.filename for i in infos]
    top = f"cyclemax-{version}-win32"
    if names != [f"{top}/{name}" for name in ("LICENSE.txt", "MANUAL.txt", "README.txt", "cyclemax.exe", "pairs.txt")]:
        faults.append(f"zip entries {names}")
    for i in infos:
        when = time.mktime(i.date_time + (0, 0, -1)) - time.mktime(time.gmtime(0))
        mode = i.external_attr >> 16
        want = 0o100755 if i.filename.endswith(".exe") else 0o100644
        if abs(when - stamp) > 1 or i.extra or mode != want:
            faults.append(f"zip {i.filename}: time {i.date_time}, extra {i.extra!r}, mode {oct(mode)}")
    exe = z.read(f"{top}/cyclemax.exe")
# The program's own time stamp, in its PE header, and the checksum that
# follows from it is then the same too.
pe = struct.unpack("<I", exe[0x3C:0x40])[0]
if exe[pe:pe + 4] != b"PE\0\0" or struct.unpack("<I", exe[pe + 8:pe + 12])[0] != stamp:
    faults.append("cyclemax.exe's PE time stamp is not the build's")

print("\n".join(faults), file=sys.stderr)
sys.exit(1 if faults else 0)
PY

mkdir "$scratch/lintian"
expect_lintian_clean "$second/dist/cyclemax_${version}_$arch.deb" "$scratch/lintian"
echo "reproducible release: ok ($(sed 1d <<<"$expected" | paste -s -d ' '))"
