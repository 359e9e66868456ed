#!/usr/bin/env python3
"""Reads, where each shows, the build properties the project claims.

usage: tests/packaging/check_build_properties.py [SCRATCH]

For each build type the build files set flags for (Release, RelWithDebInfo,
MinSizeRel, Debug) and each compiler the project builds with (g++, and
clang++, which the fuzzing and coverage builds use), the program is built
in a tree of its own, with the builder's CPPFLAGS set to a probe, and read
for what HACKING.md claims of that build (the table CLAIMS below):
  - the program needs no library but the C library (--as-needed, and no
    call left into the C++ library): its NEEDED entries, read from the
    binary, are libc alone;
  - no call goes through a jump slot (-fno-plt with immediate binding):
    the binary has no JUMP_SLOT relocation;
  - every optimised type fortifies at level 3: in each compile command of
    the program's sources, the last _FORTIFY_SOURCE set is 3;
  - the builder's CPPFLAGS reach every compile command.
Where a claim is not made, the check says what the build has instead, so
that the table stays true.
Then the static program is built with CXXFLAGS=-fno-pie LDFLAGS=-no-pie
(a compiler that makes no position-independent code unless asked): it
must still be a static-pie, whose ELF type is DYN, and its objects must be
asked for position-independent code (-fPIE or -fPIC in every command).
SCRATCH (default: a new temporary folder) keeps the builds.
"""
import concurrent.futures
import json
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
BUILD_TYPES = ("Release", "RelWithDebInfo", "MinSizeRel", "Debug")
OPTIMISED = ("Release", "RelWithDebInfo", "MinSizeRel")
COMPILERS = ("g++", "clang++")
PROBE = "-DCYCLEMAX_BUILDER_PROBE=1"
# Of each build, whether it needs the C library alone, and whether it has
# no jump slot. Unoptimised code, and the optimiser within one file, leave
# calls to the C++ library's unwinding in; clang calls the stack
# protector's and a fortified function's failures through jump slots.
CLAIMS = {
    ("g++", "Release"): (True, True),
    ("g++", "RelWithDebInfo"): (True, True),
    ("g++", "MinSizeRel"): (False, True),
    ("g++", "Debug"): (False, True),
    ("clang++", "Release"): (True, False),
    ("clang++", "RelWithDebInfo"): (False, False),
    ("clang++", "MinSizeRel"): (False, False),
    ("clang++", "Debug"): (False, False),
}
faults = []


def fail(what):
    faults.append(what)
    print("FAILED: " + what, file=sys.stderr)


def run(command, **options):
    return subprocess.run(command, check=True, capture_output=True, text=True,
                          env=options.pop("env", dict(os.environ, LC_ALL="C")), **options).stdout


def build(folder, compiler, build_type, environment, *definitions):
    """Configures and builds the program in `folder`; its compile commands."""
    env = dict(os.environ, LC_ALL="C", **environment)
    run(["cmake", "-S", SOURCE, "-B", folder, "-DCMAKE_BUILD_TYPE=" + build_type,
         "-DCMAKE_CXX_COMPILER=" + compiler, "-DCYCLEMAX_TESTS=OFF", "-DBUILD_TESTING=OFF",
         "-DCMAKE_EXPORT_COMPILE_COMMANDS=ON"] + list(definitions), env=env)
    run(["cmake", "--build", folder, "-j", "4", "--target", "cyclemax"], env=env)
    with open(os.path.join(folder, "compile_commands.json")) as f:
        return [entry for entry in json.load(f)
                if os.path.relpath(entry["file"], SOURCE).startswith("src" + os.sep)]


def words(entry):
    return entry["arguments"] if "arguments" in entry else shlex.split(entry["command"])


def check_type(scratch, compiler, build_type):
    name = "%s %s" % (compiler, build_type)
    folder = os.path.join(scratch, "%s-%s" % (compiler.replace("+", "x"), build_type))
    commands = build(folder, compiler, build_type, {"CPPFLAGS": PROBE})
    program = os.path.join(folder, "cyclemax")
    libc_alone, no_slots = CLAIMS[(compiler, build_type)]
    needed = re.findall(r"\(NEEDED\)\s+Shared library: \[([^]]+)\]", run(["readelf", "-d", program]))
    if libc_alone and ([n for n in needed if not n.startswith("libc.so")] or not needed):
        fail("%s: the program needs %s, not the C library alone" % (name, needed))
    if not libc_alone and needed == ["libc.so.6"]:
        fail("%s: the program needs the C library alone, as the table does not claim" % name)
    slots = [line for line in run(["readelf", "-rW", program]).splitlines() if "JUMP_SLOT" in line]
    if no_slots and slots:
        fail("%s: %d calls go through jump slots" % (name, len(slots)))
    if not no_slots and not slots:
        fail("%s: no call goes through a jump slot, as the table does not claim" % name)
    if not commands:
        fail("%s: no compile command of the program's sources" % name)
    for entry in commands:
        given = words(entry)
        source = os.path.relpath(entry["file"], SOURCE)
        if PROBE not in given:
            fail("%s: the builder's CPPFLAGS do not reach %s" % (name, source))
        levels = [w for w in given if re.fullmatch(r"-[DU]_FORTIFY_SOURCE(=\d+)?", w)]
        if build_type in OPTIMISED and (not levels or levels[-1] != "-D_FORTIFY_SOURCE=3"):
            fail("%s: %s is not fortified at level 3 (%s)" % (name, source, levels))
    return name


def check_static(scratch):
    folder = os.path.join(scratch, "static-no-pie")
    commands = build(folder, "g++", "Release", {"CXXFLAGS": "-fno-pie", "LDFLAGS": "-no-pie"},
                     "-DCYCLEMAX_STATIC=ON")
    header = run(["readelf", "-h", os.path.join(folder, "cyclemax")])
    if not re.search(r"Type:\s+DYN", header):
        fail("the static program built without the compiler's default of PIE is no static-pie")
    for entry in commands:
        given = words(entry)
        if not {"-fPIE", "-fPIC", "-fpie", "-fpic"} & set(given[given.index("-fno-pie") + 1:]
                                                           if "-fno-pie" in given else given):
            fail("%s of the static program is not asked for position-independent code" %
                 os.path.relpath(entry["file"], SOURCE))
    return "static without PIE by default"


def main():
    scratch = sys.argv[1] if len(sys.argv) > 1 else tempfile.mkdtemp(prefix="cyclemax-properties-")
    jobs = [(check_type, (scratch, c, t)) for c in COMPILERS for t in BUILD_TYPES]
    jobs.append((check_static, (scratch,)))
    with concurrent.futures.ThreadPoolExecutor(max(1, len(os.sched_getaffinity(0)) // 4)) as pool:
        for done in [pool.submit(check, *given) for check, given in jobs]:
            try:
                print("checked: " + done.result())
            except subprocess.CalledProcessError as error:
                fail("a build failed: %s\n%s" % (" ".join(error.cmd), error.stderr[-2000:]))
    if len(sys.argv) <= 1:
        shutil.rmtree(scratch, ignore_errors=True)
    if faults:
        return 1
    print("the build properties hold in %d builds" % len(jobs))
    return 0


if __name__ == "__main__":
    sys.exit(main())
