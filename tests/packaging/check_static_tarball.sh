#!/usr/bin/env bash
# Makes the tarball of the static build STATIC and checks what a user of any
# Linux gets: one folder named as the tarball, with the program, its manual
# page, the README, the licence and the sample, owned by root, the program
# and the folder 0755 and the rest 0644 under any umask, the same bytes
# whatever options for tar and gzip the builder's environment holds; a program whose
# ELF headers name no interpreter and no library; that, copied alone into an empty root
# directory and run there (on another machine, under qemu with no library
# root), answers the sample and every end-to-end case of DYNAMIC, the
# dynamic build with tests for the same machine; and that it answers a
# corpus of its own (well-formed, and ending in each kind of failure) byte
# for byte as DYNAMIC's program does, its standard error and status too.
#
# tests/packaging/check_static_tarball.sh STATIC DYNAMIC
set -euo pipefail
static=$(cd "$1" && pwd)
dynamic=$(cd "$2" && pwd)
cd "$(dirname "$0")/../.."
source tests/packaging/release_checks.sh
version=$(project_version)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# Under a builder's umask that would leave a folder or a file to its owner.
# With no generator named, the build's own: the tarball alone.
(umask 077 && cd "$static" && cpack -B "$scratch/package" >/dev/null)
tarball=$(find "$scratch/package" -maxdepth 1 -type f -name "cyclemax-$version-linux-*.tar.gz")
[ -n "$tarball" ] && [ "$(find "$scratch/package" -maxdepth 1 -type f | wc -l)" -eq 1 ] ||
  fail "cpack makes, instead of one cyclemax-$version-linux-*.tar.gz: $(ls "$scratch/package")"
expect_same_with_builder_options "$tarball" "$static" cpack -G TGZ
top=$(basename "$tarball" .tar.gz)
machine=${top#"cyclemax-$version-linux-"}
# The machine as readelf names it, and what runs the program there.
case $machine in
  x86_64) elf_machine='Advanced Micro Devices X86-64' runner=() ;;
  aarch64) elf_machine='AArch64' runner=(qemu-aarch64) ;;
  armhf) elf_machine='ARM' runner=(qemu-arm) ;;
  *) fail "no machine known for $top" ;;
esac

expect_gzip_9n "$tarball"
listing=$(tar -tzf "$tarball")
[ "$listing" = "$top/
$top/LICENSE
$top/README.md
$top/cyclemax
$top/cyclemax.1
$top/pairs.txt" ] || fail "$top.tar.gz holds, instead:
$listing"
modes=$(tar -tzvf "$tarball" | awk '{print $1, $2, $6}')
[ "$modes" = "drwxr-xr-x root/root $top/
-rw-r--r-- root/root $top/LICENSE
-rw-r--r-- root/root $top/README.md
-rwxr-xr-x root/root $top/cyclemax
-rw-r--r-- root/root $top/cyclemax.1
-rw-r--r-- root/root $top/pairs.txt" ] || fail "$top.tar.gz holds, with their modes and owners:
$modes"
tar -xzf "$tarball" -C "$scratch"
unpacked=$scratch/$top
diff LICENSE "$unpacked/LICENSE" || fail "the tarball's LICENSE is not LICENSE"
diff examples/pairs.txt "$unpacked/pairs.txt" || fail "the tarball's pairs.txt is not examples/pairs.txt"
# The whole README, its links to files of the source turned into mentions.
sed -E 's/\[([^]]+)\]\(\1\)/`\1` in the source/g; s/\[([^]]+)\]\(([^):#]+)\)/\1 (`\2` in the source)/g' README.md | diff - "$unpacked/README.md" ||
  fail "the tarball's README.md is not README.md with its links to the source as mentions"
grep -q "^\.TH CYCLEMAX 1 .* \"cyclemax $version\" " "$unpacked/cyclemax.1" ||
  fail "the tarball's cyclemax.1 is not the manual page of version $version"

program=$unpacked/cyclemax
[ -x "$program" ] || fail "the tarball's program is not executable"
headers=$(LC_ALL=C readelf --file-header --program-headers --dynamic --wide "$program") ||
  fail "readelf cannot read the tarball's program"
grep -q -E "^ +Machine: +$elf_machine\$" <<<"$headers" || fail "the tarball's program is not for $elf_machine:
$headers"
if grep -E 'INTERP|NEEDED|Requesting program interpreter' <<<"$headers"; then
  fail "the tarball's program needs a loader or a library (above)"
fi
python3 tests/packaging/check_hardening.py "$static" "$program"
# Stripped of the compiler's notes too, as a Debian package's program is.
sections=$(LC_ALL=C readelf --section-headers --wide "$program") ||
  fail "readelf cannot read the tarball's program's sections"
if grep -E ' \.(comment|note) ' <<<"$sections"; then
  fail "the tarball's program keeps the compiler's notes (above)"
fi

# The empty root: the program and nothing else, not even /dev or /tmp. As
# root a plain chroot; otherwise one in a user namespace of its own. Under
# qemu, without -L (or QEMU_LD_PREFIX), a program that needed a loader
# would find none.
root=$scratch/root
mkdir "$root"
cp "$program" "$root/cyclemax"
chroot=(chroot)
[ "$(id -u)" -eq 0 ] || chroot=(unshare -r chroot)
if [ ${#runner[@]} -eq 0 ]; then
  run=("${chroot[@]}" "$root" /cyclemax)
  printf '#!/bin/sh\nexec %s "%s" "$@"\n' "${chroot[*]}" "$root" >"$scratch/runner"
  program_seen=/cyclemax
  where="alone in an empty root"
else
  run=(env -u QEMU_LD_PREFIX "${runner[@]}" "$root/cyclemax")
  printf '#!/bin/sh\nexec env -u QEMU_LD_PREFIX %s "$@"\n' "${runner[*]}" >"$scratch/runner"
  program_seen=$root/cyclemax
  where="under ${runner[*]} without a library root"
fi
chmod +x "$scratch/runner"
"${run[@]}" <examples/pairs.txt >"$scratch/sample.out" || fail "the static program on the sample ended with status $?"
expect_pairs_answers "$scratch/sample.out"

# Every end-to-end case of the dynamic build, against this program. The
# test program is the dynamic build's, run as its own tests are; the program
# names the documentation folder of the prefix it was built for.
emulator=()
toolchain=$(sed -n 's/^CMAKE_TOOLCHAIN_FILE:[A-Z]*=//p' "$dynamic/CMakeCache.txt")
if [ -n "$toolchain" ]; then
  echo 'include("${TOOLCHAIN}")
message("${CMAKE_CROSSCOMPILING_EMULATOR}")' >"$scratch/emulator.cmake"
  IFS=';' read -r -a emulator < <(cmake -DTOOLCHAIN="$toolchain" -P "$scratch/emulator.cmake" 2>&1)
fi
prefix=$(sed -n 's/^CMAKE_INSTALL_PREFIX:PATH=//p' "$static/CMakeCache.txt")
[ -x "$dynamic/tests/cyclemax_end_to_end_tests" ] || fail "$dynamic has no end-to-end tests"
if ! CYCLEMAX_PROGRAM=$program_seen CYCLEMAX_RUNNER=$scratch/runner \
     CYCLEMAX_PROGRAM_DOC_DIR=$prefix/share/doc/cyclemax \
     "${emulator[@]}" "$dynamic/tests/cyclemax_end_to_end_tests" >"$scratch/end_to_end.log" 2>&1; then
  cat "$scratch/end_to_end.log" >&2
  fail "the static program fails end-to-end cases (above)"
fi
passed=$(grep -E '^\[  PASSED  \] [0-9]+ tests?\.' "$scratch/end_to_end.log") ||
  fail "the end-to-end tests ran no case"
echo "end-to-end, $where: $passed"

# The corpus: the same bytes, lines on standard error and status as the
# dynamic program's, run on the same file.
python3 - "$scratch/corpus" <<'PY'
import random, sys
rng = random.Random(29)
def token():
    n = rng.choice([rng.randint(1, 9999), rng.randint(-70000, 70000), rng.randint(-2**31, 2**31 - 1)])
    form = rng.randrange(6)
    if form == 0:
        return f"${n & 0xFFFFFFFF:X}"
    if form == 1:
        return f"%{n & 0xFFFF:b}"
    if form == 2:
        return f"&{n & 0xFFFFFFFF:o}"
    return f"{'+' if n >= 0 and form == 3 else ''}{n}"
ends = ["\n", "\r\n", "\r", "  \t\n"]
gaps = [" ", "\t", "  ", "\n"]
lines = "".join(token() + rng.choice(gaps) + token() + rng.choice(["", " rest"]) + rng.choice(ends)
                for _ in range(5000))
corpus = {"pairs": lines, "bad_token": lines + "12 x9\n", "blank_last_line": lines + "\n",
          "half_pair": lines + "7", "end_of_text": lines + "\x1a 1 2\n"}
for name, text in corpus.items():
    open(f"{sys.argv[1]}.{name}", "w", newline="").write(text)
PY
for input in "$scratch"/corpus.*; do
  name=${input##*.}
  status=0
  "${run[@]}" <"$input" >"$scratch/static.out" 2>"$scratch/static.err" || status=$?
  expected_status=0
  "${emulator[@]}" "$dynamic/cyclemax" <"$input" >"$scratch/dynamic.out" 2>"$scratch/dynamic.err" ||
    expected_status=$?
  cmp "$scratch/static.out" "$scratch/dynamic.out" || fail "on the corpus $name the static program writes other bytes"
  cmp "$scratch/static.err" "$scratch/dynamic.err" || fail "on the corpus $name the static program says other things"
  [ "$status" = "$expected_status" ] ||
    fail "on the corpus $name the static program ends with $status, the dynamic one with $expected_status"
  # Not two programs that fail alike at once.
  if [ "$name" = pairs ] && { [ "$status" -ne 0 ] || [ "$(wc -l <"$scratch/static.out")" -ne 5000 ]; }; then
    fail "the corpus of well-formed pairs was not answered line by line"
  fi
done
echo "static tarball $top: ok"
