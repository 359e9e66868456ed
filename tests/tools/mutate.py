#!/usr/bin/env python3
"""Mutation testing of src/: every small change an operator can make on a
line, each built and judged by the quick suite; the ones no test kills are
shown.

  tests/mutate --since REV   the lines changed since REV (the working tree's
                             files against REV)
  tests/mutate --all         every line of src/

Each worker keeps a copy of the tree and one incremental Debug build of its
own, so a mutant costs the recompiling of its file and the quick suite (the
unit and end-to-end programs, stopped at their first failure and bounded in
time). A survivor on a line that touches memory is run again in a sanitizer
build before it counts. Survivors are printed as `file:line: original ->
mutant`; tests/tools/mutants-equivalent lists those judged equivalent, keyed
by the file and the texts of the line and the mutant, not the line number.
The run fails on a survivor not listed there.
"""

import argparse
import concurrent.futures
import contextlib
import os
import re
import shutil
import subprocess
import sys
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
EQUIVALENT_FILE = os.path.join(ROOT, "tests", "tools", "mutants-equivalent")
# The end-to-end cases mostly wait on the program: shards of them side by side.
E2E_SHARDS = 4
TARGETS = ["cyclemax", "cyclemax_unit_tests", "cyclemax_end_to_end_tests"]
# Files only the Windows builds compile: their mutants go to workers with a
# Windows build of their own, run under Wine.
WINDOWS_FILES = {"src/platform/win32.cpp"}


# ---------------------------------------------------------------- mutants

def mask(line):
    """The line with string and character literals and a trailing comment
    blanked, so that operators are looked for in code only."""
    out = []
    i = 0
    quote = None
    while i < len(line):
        c = line[i]
        if quote:
            if c == "\\":
                out.append("  ")
                i += 2
                continue
            if c == quote:
                quote = None
                out.append(c)
            else:
                out.append(" ")
        elif c in "\"'":
            quote = c
            out.append(c)
        elif line.startswith("//", i):
            out.append(" " * (len(line) - i))
            break
        else:
            out.append(c)
        i += 1
    return "".join(out)[: len(line)]


def balanced(text):
    return text.count("(") == text.count(")")


# Binary operators as clang-format spaces them; a template's angle brackets
# are never spaced, so " < " is a comparison.
SPACED_SWAPS = [
    (" < ", [" <= "]),
    (" <= ", [" < "]),
    (" > ", [" >= "]),
    (" >= ", [" > "]),
    (" == ", [" != "]),
    (" != ", [" == "]),
    (" + ", [" - "]),
    (" - ", [" + "]),
    (" * ", [" / "]),
    (" / ", [" * "]),
    (" % ", [" / "]),
    (" & ", [" | "]),
    (" | ", [" & "]),
    (" << ", [" >> "]),
    (" >> ", [" << "]),
    (" && ", [" || "]),
    (" || ", [" && "]),
    (" += ", [" -= ", " = "]),
    (" -= ", [" += ", " = "]),
    (" *= ", [" /= "]),
    (" |= ", [" &= ", " = "]),
    (" &= ", [" |= "]),
]
# Declarations, which removing would not build or would not change.
DECLARATION_START = re.compile(
    r"^(const|constexpr|static|auto|bool|char|int|unsigned|std::|using|return|"
    r"break|continue|case|default|goto|inline|struct|class|enum|namespace|"
    r"template|typedef|extern|friend|[A-Z]\w*(::\w+)*[&*]?\s+[&*]?\w)")
INTEGER = re.compile(r"(?<![\w.])(0[xX][0-9A-Fa-f]+|\d+)([uU]?[lL]{0,2})(?![\w.])")


def line_mutants(code_line):
    """(description, mutated line) for one line of code."""
    found = []
    text = code_line
    masked = mask(text)
    stripped = masked.strip()
    indent = text[: len(text) - len(text.lstrip())]

    def at(pos, old, new):
        found.append(text[:pos] + new + text[pos + len(old):])

    for old, news in SPACED_SWAPS:
        start = 0
        while True:
            pos = masked.find(old, start)
            if pos < 0:
                break
            # " < " inside " << " and the like is another operator.
            before = masked[pos - 1] if pos > 0 else " "
            after = masked[pos + len(old)] if pos + len(old) < len(masked) else " "
            if before not in "<>=!&|+-*/%" and after not in "<>=&|":
                for new in news:
                    at(pos, old, new)
            start = pos + 1
    for match in re.finditer(r"\+\+|--", masked):
        at(match.start(), match.group(), "--" if match.group() == "++" else "++")
    for match in INTEGER.finditer(masked):
        digits, suffix = match.group(1), match.group(2)
        value = int(digits, 16) if digits[:2] in ("0x", "0X") else int(digits)
        for new_value in (value + 1, value - 1):
            if new_value < 0:
                continue
            new = (hex(new_value).upper().replace("0X", "0x") if digits[:2] in ("0x", "0X")
                   else str(new_value)) + suffix
            at(match.start(), match.group(), new)
    for old, new in (("true", "false"), ("false", "true")):
        for match in re.finditer(r"\b%s\b" % old, masked):
            at(match.start(), old, new)
    # Whole conditions: negated, always true, always false.
    condition = re.match(r"^(\s*(?:\} else )?(if|while) \()(.*)(\) \{)$", masked)
    if condition and balanced(condition.group(3)):
        head, keyword, cond = condition.group(1), condition.group(2), text[len(condition.group(1)):-3]
        found.append(head + "!(" + cond + ")) {")
        if keyword == "if":
            found.append(head + "true) {")
            found.append(head + "false) {")
    for match in re.finditer(r"(?<![\w!])(\w+(?:(?:\.|->|::)\w+)*(?:\(\))?) (&&|\|\|)", masked):
        at(match.start(), match.group(1), "!" + match.group(1))
    # A statement removed: one call or assignment on one line.
    if (stripped.endswith(";") and balanced(stripped) and not DECLARATION_START.match(stripped)
            and not stripped.startswith(("(void)", "}", "{")) and "return" not in stripped):
        first = re.match(r"^[\w:.\->\[\]*()]+", stripped)
        if first and (re.match(r"^[\w:.\->\[\]*]+\(", stripped)
                      or re.match(r"^[\w:.\->\[\]*]+ (=|\+=|-=|\|=|&=|\*=)", stripped)
                      or re.match(r"^(\+\+|--)?[\w.\->\[\]]+(\+\+|--)?;$", stripped)):
            found.append(indent + ";")
    # A returned value replaced.
    ret = re.match(r"^(\s*return )(.+);$", masked)
    if ret and ret.group(2).strip() not in ("{}", "true", "false", "0"):
        found.append(ret.group(1) + "{};")
    unique = []
    for mutant in found:
        if mutant != text and mutant not in unique:
            unique.append(mutant)
    return unique


def judged_lines(path, lines):
    """Indexes (from 0) of the lines whose mutants a run can judge."""
    keep = []
    in_block_comment = False
    skip_depth = None  # brace depth that ends a skipped definition
    depth = 0
    windows_only = []  # stack of booleans: inside a branch only Windows builds
    for index, line in enumerate(lines):
        stripped = line.strip()
        if in_block_comment:
            if "*/" in stripped:
                in_block_comment = False
            continue
        if stripped.startswith("/*"):
            in_block_comment = "*/" not in stripped
            continue
        if stripped.startswith("#"):
            directive = stripped[1:].strip()
            # Windows code: no build here has it.
            if re.match(r"ifdef _WIN32\b", directive):
                windows_only.append(True)
            elif re.match(r"ifndef _WIN32\b", directive):
                windows_only.append(False)
            elif directive.startswith("if"):
                windows_only.append(False)
            elif directive.startswith("else") and windows_only:
                windows_only[-1] = not windows_only[-1]
            elif directive.startswith("endif") and windows_only:
                windows_only.pop()
            continue
        code = mask(line)
        opened = code.count("{") - code.count("}")
        # The tables the compiler builds: a wrong one fails to build or is
        # judged by the table's own tests, never by a mutant here.
        if skip_depth is None and (
                re.match(r"^\s*(inline )?constexpr auto k\w+ = \[", code)
                or re.match(r"^constexpr (void|CycleTable) \w+\(", code)):
            skip_depth = depth
        depth += opened
        if skip_depth is not None:
            if depth <= skip_depth and "}" in code:
                skip_depth = None
            continue
        if any(windows_only) or not stripped or stripped.startswith("//"):
            continue
        if re.search(r"\b(static_assert|assert)\b", code):
            continue
        keep.append(index)
    return keep


class Mutant:
    def __init__(self, path, line_index, original, mutated):
        self.path = path
        self.line_index = line_index
        self.original = original
        self.mutated = mutated
        self.outcome = None
        self.detail = ""

    def key(self):
        return (self.path, self.original.strip(), self.mutated.strip())

    def shown(self):
        return "%s:%d: %s -> %s" % (self.path, self.line_index + 1, self.original.strip(),
                                   self.mutated.strip())

    def touches_memory(self):
        # A guard's bound matters to the access it guards, on the next line.
        with open(os.path.join(ROOT, self.path), encoding="utf-8") as f:
            following = f.read().split("\n")[self.line_index + 1:self.line_index + 2]
        return any(re.search(r"\[|memcpy|memmove|buffer|data\(|\bdata\b|position|size|\*\w|->",
                             mask(line)) is not None for line in [self.original] + following)


# The coverage build's own code: no build here has it.
COVERAGE_FILES = {"src/platform/coverage_exit.cpp"}


def source_files():
    listed = subprocess.run(["git", "ls-files", "--", "src"], cwd=ROOT, check=True,
                            capture_output=True, text=True).stdout.split()
    return sorted(p for p in listed if p.endswith((".cpp", ".h")) and p not in COVERAGE_FILES)


def changed_lines(revision, paths):
    """{path: set of line indexes} changed in the working tree since revision."""
    diff = subprocess.run(["git", "diff", "-U0", "--no-color", revision, "--"] + paths, cwd=ROOT,
                          check=True, capture_output=True, text=True).stdout
    changed = {}
    path = None
    for line in diff.splitlines():
        if line.startswith("+++ "):
            path = line[6:] if line.startswith("+++ b/") else None
        elif line.startswith("@@") and path:
            hunk = re.match(r"@@ -\S+ \+(\d+)(?:,(\d+))? @@", line)
            first, count = int(hunk.group(1)), int(hunk.group(2) or "1")
            changed.setdefault(path, set()).update(range(first - 1, first - 1 + count))
    return changed


def make_mutants(chosen):
    mutants = []
    skipped = []
    for path in source_files():
        if chosen is not None and path not in chosen:
            continue
        if path in WINDOWS_FILES and not WindowsWorker.available():
            skipped.append("%s: its Windows build needs %s" % (path, " and ".join(WindowsWorker.TOOLS)))
            continue
        mutants += [m for m in mutants_of_file(path)
                    if chosen is None or m.line_index in chosen[path]]
    return mutants, skipped


# ---------------------------------------------------------- equivalents

def read_equivalents():
    """{(path, original, mutant): reason}. Each entry is a line `path:
    original -> mutant` after one or more `#` lines that give its reason."""
    entries = {}
    reason = []
    if not os.path.exists(EQUIVALENT_FILE):
        return entries
    with open(EQUIVALENT_FILE, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if line.startswith("#"):
                reason.append(line[1:].strip())
                continue
            if not line.strip():
                reason = []
                continue
            entry = re.match(r"^(\S+?): (.*) -> (.*)$", line)
            if not entry or not reason:
                sys.exit("%s:%d: not `path: original -> mutant` after a reason" %
                         (EQUIVALENT_FILE, number))
            entries[(entry.group(1), entry.group(2).strip(), entry.group(3).strip())] = " ".join(reason)
    return entries


def mutants_of_file(path):
    """The mutants the operators make of one file of src/."""
    with open(os.path.join(ROOT, path), encoding="utf-8") as f:
        lines = f.read().split("\n")
    return [Mutant(path, i, lines[i], m) for i in judged_lines(path, lines)
            for m in line_mutants(lines[i])]


# ---------------------------------------------------------------- workers

class Worker:
    def __init__(self, number, work_dir, timeout, build_jobs):
        self.dir = os.path.join(work_dir, "w%d" % number)
        self.tree = os.path.join(self.dir, "tree")
        self.timeout = timeout
        self.build_jobs = build_jobs
        self.sanitizer_ready = False
        self.strace_check = shutil.which("strace") is not None

    def sync_tree(self):
        files = subprocess.run(["git", "ls-files", "-z"], cwd=ROOT, check=True,
                               capture_output=True).stdout.decode().split("\0")
        for path in files:
            source = os.path.join(ROOT, path)
            if not path or not os.path.isfile(source):
                continue
            target = os.path.join(self.tree, path)
            os.makedirs(os.path.dirname(target), exist_ok=True)
            if (not os.path.exists(target) or
                    open(source, "rb").read() != open(target, "rb").read()):
                # A new time, not the source's: a build from before must see it
                # as changed.
                shutil.copyfile(source, target)
                shutil.copymode(source, target)
        # Nothing else: a file since removed, or one a former mutant's check
        # wrote into the tree, would be judged as the tree's own.
        kept = set(files)
        for top, _, names in os.walk(self.tree):
            for name in names:
                path = os.path.join(top, name)
                if os.path.relpath(path, self.tree) not in kept:
                    os.remove(path)

    def can_judge(self, mutant):
        return mutant.path not in WINDOWS_FILES

    def build_dir(self, sanitize):
        return os.path.join(self.dir, "build-sanitize" if sanitize else "build")

    def configure(self, sanitize):
        # Again each time, so that targets added since are known.
        build = self.build_dir(sanitize)
        options = ["-DCMAKE_BUILD_TYPE=Debug", "-DCYCLEMAX_TESTS=ON", "-DCYCLEMAX_HARDEN=OFF"]
        if sanitize:
            options.append("-DCYCLEMAX_SANITIZE=ON")
        subprocess.run(["cmake", "-G", "Ninja", "-S", self.tree, "-B", build] + options,
                       check=True, stdout=subprocess.DEVNULL)

    def build(self, sanitize):
        return subprocess.run(["cmake", "--build", self.build_dir(sanitize), "-j",
                               str(self.build_jobs), "--target"] + TARGETS,
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT).returncode == 0

    def prepare(self):
        self.sync_tree()
        self.configure(False)
        if not self.build(False):
            raise RuntimeError("the unmutated tree does not build in " + self.dir)
        if not self.suite(False):
            raise RuntimeError("the quick suite fails on the unmutated tree in " + self.dir)

    def suite(self, sanitize):
        """True when every case passes. The unit program and the end-to-end
        cases, in shards, run side by side; the first failure or the time
        bound ends them all."""
        build = self.build_dir(sanitize)
        environment = dict(os.environ)
        if sanitize:
            environment["ASAN_OPTIONS"] = "detect_leaks=1:abort_on_error=1"
            environment["UBSAN_OPTIONS"] = "halt_on_error=1"
        runs = [("tests/cyclemax_unit_tests", None)]
        runs += [("tests/cyclemax_end_to_end_tests", shard) for shard in range(E2E_SHARDS)]
        started = []
        for program, shard in runs:
            env = dict(environment)
            if shard is not None:
                env["GTEST_TOTAL_SHARDS"] = str(E2E_SHARDS)
                env["GTEST_SHARD_INDEX"] = str(shard)
            started.append(subprocess.Popen(
                [os.path.join(build, program), "--gtest_fail_fast", "--gtest_brief=1"], cwd=build,
                env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                stderr=subprocess.DEVNULL, start_new_session=True))
        deadline = time.time() + self.timeout
        passed = True
        try:
            while True:
                states = [p.poll() for p in started]
                if any(state not in (None, 0) for state in states) or time.time() > deadline:
                    passed = False
                    break
                if all(state == 0 for state in states):
                    break
                time.sleep(0.05)
        finally:
            for p in started:
                if p.poll() is None:
                    try:
                        os.killpg(p.pid, 9)
                    except ProcessLookupError:
                        pass
                    p.wait()
        return passed

    def syscall_faults_hold(self):
        """The check that runs the program under strace: its failed system
        calls."""
        check = os.path.join(self.tree, "tests", "faults", "check_syscall_faults.py")
        program = os.path.join(self.build_dir(False), "cyclemax")
        try:
            return subprocess.run([sys.executable, check, program], stdin=subprocess.DEVNULL,
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                  timeout=10 * self.timeout).returncode == 0
        except subprocess.TimeoutExpired:
            return False

    @contextlib.contextmanager
    def applied(self, mutant):
        """The mutant in the worker's tree while the block runs; the file as
        it was after."""
        path = os.path.join(self.tree, mutant.path)
        with open(path, encoding="utf-8") as f:
            original = f.read()
        lines = original.split("\n")
        lines[mutant.line_index] = mutant.mutated
        try:
            with open(path, "w", encoding="utf-8") as f:
                f.write("\n".join(lines))
            yield
        finally:
            with open(path, "w", encoding="utf-8") as f:
                f.write(original)

    def judge(self, mutant):
        with self.applied(mutant):
            if not self.build(False):
                mutant.outcome = "unbuilt"
                return
            if not self.suite(False):
                mutant.outcome = "killed"
                return
            # The system calls failed in real runs: slower, so only for a
            # mutant the quick suite let through.
            if self.strace_check and not self.syscall_faults_hold():
                mutant.outcome = "killed"
                mutant.detail = "by the failed system calls"
                return
            if mutant.touches_memory():
                if not self.sanitizer_ready:
                    self.configure(True)
                    self.sanitizer_ready = True
                if self.build(True) and not self.suite(True):
                    mutant.outcome = "killed"
                    mutant.detail = "by the sanitizer build"
                    return
            mutant.outcome = "survived"


class WindowsWorker(Worker):
    """Judges the Windows layer's mutants: a 64-bit Windows build of its own
    and, beside it, a build for this machine whose tests run that program
    under Wine (the Windows end-to-end cases and pipes, as the test command
    runs them); the layer's own unit program runs first, as it is quick."""

    TOOLS = ("x86_64-w64-mingw32-g++", "wine")
    TARGETS = ["cyclemax", "cyclemax_pipe_host", "cyclemax_win32_layer_tests"]
    NATIVE_TARGETS = ["cyclemax_end_to_end_tests", "cyclemax_windows_pipe_tests"]

    @classmethod
    def available(cls):
        return all(shutil.which(tool) for tool in cls.TOOLS)

    def can_judge(self, mutant):
        return mutant.path in WINDOWS_FILES

    def windows_dir(self):
        return os.path.join(self.dir, "build-win64")

    def native_dir(self):
        return os.path.join(self.dir, "build-native")

    def environment(self):
        return dict(os.environ, WINEPREFIX=os.path.join(self.windows_dir(), "wineprefix"),
                    WINEARCH="win64", WINEDEBUG="-all")

    def prepare(self):
        self.sync_tree()
        # As the test command makes the Windows build: the build machine's
        # link flags in the environment.
        environment = dict(os.environ, LDFLAGS=subprocess.run(
            ["dpkg-buildflags", "--get", "LDFLAGS"], capture_output=True, text=True).stdout.strip())
        subprocess.run(["cmake", "-G", "Ninja", "-S", self.tree, "-B", self.windows_dir(),
                        "-DCMAKE_TOOLCHAIN_FILE=cmake/x86_64-w64-mingw32.cmake",
                        "-DCMAKE_BUILD_TYPE=Release", "-DCYCLEMAX_TESTS=ON",
                        "-DCMAKE_CROSSCOMPILING_EMULATOR=" + shutil.which("wine")],
                       check=True, stdout=subprocess.DEVNULL, cwd=self.tree, env=environment)
        if not self.build(False):
            raise RuntimeError("the unmutated tree does not build for Windows in " + self.dir)
        subprocess.run(["cmake", "-G", "Ninja", "-S", self.tree, "-B", self.native_dir(),
                        "-DCMAKE_BUILD_TYPE=Release", "-DCYCLEMAX_TESTS=ON",
                        "-DCYCLEMAX_WIN64_EXE=" + os.path.join(self.windows_dir(), "cyclemax.exe")],
                       check=True, stdout=subprocess.DEVNULL)
        subprocess.run(["cmake", "--build", self.native_dir(), "-j", str(self.build_jobs),
                        "--target"] + self.NATIVE_TARGETS, check=True, stdout=subprocess.DEVNULL)
        if not self.suite(False):
            raise RuntimeError("the Windows cases fail on the unmutated tree in " + self.dir)

    def build(self, sanitize):
        return subprocess.run(["cmake", "--build", self.windows_dir(), "-j", str(self.build_jobs),
                               "--target"] + self.TARGETS,
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT).returncode == 0

    def suite(self, sanitize):
        """True when the layer's unit program and then the Windows cases all
        pass; the first failure or the time bound ends them."""
        for build, which in ((self.windows_dir(), ["-R", "^win32_layer_tests$"]),
                             (self.native_dir(), ["-L", "^win64$"])):
            run = subprocess.Popen(["ctest", "--test-dir", build, "--no-tests=error",
                                    "--stop-on-failure"] + which, env=self.environment(),
                                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL, start_new_session=True)
            try:
                passed = run.wait(timeout=self.timeout) == 0
            except subprocess.TimeoutExpired:
                os.killpg(run.pid, 9)
                run.wait()
                passed = False
            if not passed:
                # A server a killed or failed run left would serve the next.
                subprocess.run(["wineserver", "-k"], env=self.environment(),
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                return False
        return True

    def judge(self, mutant):
        with self.applied(mutant):
            if not self.build(False):
                mutant.outcome = "unbuilt"
                return
            mutant.outcome = "survived" if self.suite(False) else "killed"


def main():
    parser = argparse.ArgumentParser(prog="tests/mutate", description=__doc__.split("\n\n")[0])
    which = parser.add_mutually_exclusive_group(required=True)
    which.add_argument("--since", metavar="REV", help="mutate the lines changed since REV")
    which.add_argument("--all", action="store_true", help="mutate every line of src/")
    parser.add_argument("-j", "--jobs", type=int, default=4, help="workers side by side (4)")
    parser.add_argument("--timeout", type=int, default=60,
                        help="seconds the quick suite may take (60)")
    # Absolute: the builds are configured from inside the trees.
    parser.add_argument("--work-dir", default=os.path.join(ROOT, "build-mutate"),
                        type=os.path.abspath,
                        help="where the workers keep their trees and builds")
    parser.add_argument("--recheck", metavar="LOG",
                        help="judge only the mutants a former run's output shows as survivors")
    parser.add_argument("--list", action="store_true", help="only list the mutants")
    parser.add_argument("--only", metavar="PATH", action="append",
                        help="only the mutants of this file (repeatable)")
    arguments = parser.parse_args()

    chosen = None if arguments.all else changed_lines(arguments.since, ["src"])
    mutants, skipped = make_mutants(chosen)
    if arguments.only:
        mutants = [m for m in mutants if m.path in arguments.only]
    if arguments.recheck:
        # By the texts, not the line numbers, which a change since may move.
        shown = set()
        with open(arguments.recheck, encoding="utf-8") as f:
            for line in f:
                entry = re.match(r"^(?:SURVIVED: |equivalent: )?(\S+?):\d+: (.*) -> (.*)$", line.rstrip("\n"))
                if entry:
                    shown.add((entry.group(1), entry.group(2).strip(), entry.group(3).strip()))
        mutants = [m for m in mutants if m.key() in shown]
    for note in skipped:
        print("not mutated: " + note)
    if arguments.list:
        for mutant in mutants:
            print(mutant.shown())
        print("%d mutants" % len(mutants))
        return 0
    equivalents = read_equivalents()
    if not mutants:
        print("no mutants: no judged line changed")
        return 0

    jobs = max(1, arguments.jobs)
    windows = sum(1 for m in mutants if m.path in WINDOWS_FILES)
    # The Windows cases wait on Wine, a few seconds a case: a longer bound.
    windows_workers = [WindowsWorker(jobs + n, arguments.work_dir, max(arguments.timeout, 600), 2)
                       for n in range(min(2, jobs) if windows else 0)]
    workers = [Worker(n, arguments.work_dir, arguments.timeout, 2)
               for n in range(jobs if len(mutants) > windows else 0)] + windows_workers
    print("%d mutants, %d workers; preparing their builds" % (len(mutants), len(workers)), flush=True)
    with concurrent.futures.ThreadPoolExecutor(len(workers)) as pool:
        for ready in [pool.submit(w.prepare) for w in workers]:
            ready.result()

    pending = list(mutants)
    lock = threading.Lock()
    done = [0]
    started = time.time()

    def work(worker):
        while True:
            with lock:
                mine = [m for m in pending if worker.can_judge(m)]
                if not mine:
                    return
                mutant = mine[0]
                pending.remove(mutant)
            worker.judge(mutant)
            with lock:
                done[0] += 1
                if mutant.outcome == "survived":
                    listed = "equivalent" if mutant.key() in equivalents else "SURVIVED"
                    print("%s: %s" % (listed, mutant.shown()), flush=True)
                if done[0] % 25 == 0:
                    print("... %d of %d judged (%d s)" % (done[0], len(mutants),
                                                        time.time() - started), flush=True)

    with concurrent.futures.ThreadPoolExecutor(len(workers)) as pool:
        for finished in [pool.submit(work, w) for w in workers]:
            finished.result()

    killed = [m for m in mutants if m.outcome == "killed"]
    unbuilt = [m for m in mutants if m.outcome == "unbuilt"]
    survived = [m for m in mutants if m.outcome == "survived"]
    listed = [m for m in survived if m.key() in equivalents]
    unlisted = [m for m in survived if m.key() not in equivalents]
    print()
    for mutant in sorted(unlisted, key=lambda m: (m.path, m.line_index)):
        print(mutant.shown())
    judged = len(killed) + len(survived)
    observable = judged - len(listed)
    print("%d mutants: %d killed, %d survived (%d listed as equivalent), %d did not build" %
          (len(mutants), len(killed), len(survived), len(listed), len(unbuilt)))
    if judged:
        print("score: %d of %d killed (%.1f%%); of the %d not listed as equivalent, %.1f%%" %
              (len(killed), judged, 100.0 * len(killed) / judged, observable,
               100.0 * len(killed) / observable if observable else 100.0))
    print("time: %d s" % (time.time() - started))
    if unlisted:
        print("%d survivors not in tests/tools/mutants-equivalent (above)" % len(unlisted), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
