#!/usr/bin/env python3
"""What the tests take of src/: builds with clang's source-based coverage
(-DCYCLEMAX_COVERAGE=ON) in build-coverage/, runs this machine's ctest suite
there with every program, the spawned runs too, writing its counts, and
prints a table per file of src/ (lines, branches) and every branch outcome
no run took.

  tests/tools/coverage.py [--build-dir DIR] [--jobs N]

tests/tools/coverage-untaken lists the outcomes that stay untaken, each with why
(Windows-only, unreachable, ...), keyed by the file, the text of the line and
the condition, not the line number. The script fails on an untaken outcome
not listed there, and names the listed ones that are now taken.
"""

import argparse
import glob
import json
import os
import re
import shutil
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
LIST = os.path.join(ROOT, "tests", "tools", "coverage-untaken")
# Nothing of src/ runs in them, or they build trees of their own.
LEFT_OUT = "^(set_up|manual)"


def tool(name):
    for candidate in (name, name + "-14", name + "-15", name + "-16"):
        if shutil.which(candidate):
            return candidate
    sys.exit("coverage: %s not found (Debian: llvm)" % name)


def read_list():
    """{(path, line text, condition, outcome)}: each entry `path: line text
    :: condition :: never true|false` after `#` lines giving why."""
    entries = set()
    reason = []
    with open(LIST, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if line.startswith("#"):
                reason.append(line)
            elif not line.strip():
                reason = []
            else:
                entry = re.match(r"^(\S+?): (.*) :: (.*) :: never (true|false)$", line)
                if not entry or not reason:
                    sys.exit("%s:%d: not `path: line :: condition :: never true|false` after a "
                             "reason" % (LIST, number))
                entries.add(entry.groups())
    return entries


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build-dir", default=os.path.join(ROOT, "build-coverage"))
    parser.add_argument("--jobs", type=int, default=4)
    arguments = parser.parse_args()
    build = os.path.abspath(arguments.build_dir)
    jobs = str(arguments.jobs)

    subprocess.run(["cmake", "-S", ROOT, "-B", build, "-DCMAKE_CXX_COMPILER=clang++",
                    "-DCYCLEMAX_COVERAGE=ON", "-DCYCLEMAX_TESTS=ON", "-DCMAKE_BUILD_TYPE=Debug",
                    "-DCYCLEMAX_HARDEN=OFF"], check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", build, "-j", jobs], check=True, stdout=subprocess.DEVNULL)
    profiles = os.path.join(build, "profiles")
    shutil.rmtree(profiles, ignore_errors=True)
    os.makedirs(profiles)
    environment = dict(os.environ)
    # One pool of counts per program, merged as each run ends.
    environment["LLVM_PROFILE_FILE"] = os.path.join(profiles, "%8m.profraw")
    subprocess.run(["ctest", "--test-dir", build, "-j", jobs, "--output-on-failure",
                    "--no-tests=error", "-E", LEFT_OUT], check=True, env=environment,
                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)
    merged = os.path.join(build, "coverage.profdata")
    subprocess.run([tool("llvm-profdata"), "merge", "-sparse", "-o", merged] +
                   sorted(glob.glob(os.path.join(profiles, "*.profraw"))), check=True)
    programs = [os.path.join(build, "cyclemax"),
                os.path.join(build, "tests", "cyclemax_unit_tests")]
    exported = subprocess.run(
        [tool("llvm-cov"), "export", programs[0], "-object", programs[1],
         "-instr-profile", merged, os.path.join(ROOT, "src")],
        check=True, capture_output=True, text=True).stdout
    files = json.loads(exported)["data"][0]["files"]

    listed = read_list()
    seen_listed = set()
    unlisted = []
    print("%-30s %15s %17s" % ("file", "lines", "branch outcomes"))
    totals = [0, 0, 0, 0]
    for entry in sorted(files, key=lambda f: f["filename"]):
        path = os.path.relpath(entry["filename"], ROOT)
        with open(entry["filename"], encoding="utf-8") as f:
            source = f.read().split("\n")
        # A header's branch appears once per program that inlines it.
        branches = {}
        for b in entry["branches"]:
            place = tuple(b[0:4])
            counts = branches.setdefault(place, [0, 0])
            counts[0] += b[4]
            counts[1] += b[5]
        lines = entry["summary"]["lines"]
        taken = sum((t > 0) + (f > 0) for t, f in branches.values())
        totals = [totals[0] + lines["covered"], totals[1] + lines["count"],
                  totals[2] + taken, totals[3] + 2 * len(branches)]
        print("%-30s %7d of %5d %8d of %6d" % (path, lines["covered"], lines["count"], taken,
                                              2 * len(branches)))
        for (line_start, col_start, line_end, col_end), (t, f) in sorted(branches.items()):
            if t > 0 and f > 0:
                continue
            if line_start == line_end:
                condition = source[line_start - 1][col_start - 1:col_end - 1]
            else:
                condition = " ".join([source[line_start - 1][col_start - 1:].strip()] +
                                     [source[i].strip() for i in range(line_start, line_end - 1)] +
                                     [source[line_end - 1][:col_end - 1].strip()])
            for count, outcome in ((t, "true"), (f, "false")):
                if count > 0:
                    continue
                key = (path, source[line_start - 1].strip(), condition.strip(), outcome)
                shown = "%s:%d: %s :: never %s" % (path, line_start, condition.strip(), outcome)
                if key in listed:
                    seen_listed.add(key)
                    print("  listed: " + shown)
                else:
                    unlisted.append((shown, key))
                    print("  UNTAKEN: " + shown)
    print("%-30s %7d of %5d %8d of %6d" % ("all of src/", *totals))
    failed = False
    for shown, key in unlisted:
        print("not in tests/tools/coverage-untaken: %s\n  as an entry: %s: %s :: %s :: never %s" %
              ((shown,) + key), file=sys.stderr)
        failed = True
    for key in sorted(listed - seen_listed):
        print("listed in tests/tools/coverage-untaken but now taken (or gone): %s: %s :: %s :: never %s"
              % key, file=sys.stderr)
        failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
