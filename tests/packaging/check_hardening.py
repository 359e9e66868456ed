#!/usr/bin/env python3
"""Reads the hardening the compiler gave the program built in BUILD.

usage: tests/packaging/check_hardening.py BUILD PROGRAM

PROGRAM (the build's program, or a packaged copy of it) has no executable
stack. Each of the program's sources is compiled again as BUILD compiles it,
but to machine code rather than for the optimiser across files, and read:
on x86-64 every object notes IBT and SHSTK, on aarch64 BTI and PAC, and
every function with external linkage starts with a landing pad (endbr64;
bti or paciasp). In the build's linked program, which keeps its symbols,
main and every other function of the program's own with external linkage
start with one too, and on aarch64 every function of its own that
authenticates its return address (autiasp) signs it too (paciasp; not
always at entry, where the compiler puts a quick way out before the frame). (The final
link drops the objects' property note where the C library's start files
carry none, as Debian 12's do; so the note is read in the objects.)
"""
import json
import os
import re
import shlex
import subprocess
import sys
import tempfile

LANDING = {"x86_64": ("endbr64",), "aarch64": ("bti", "paciasp", "pacibsp")}
NOTE = {"x86_64": ("x86 feature:", ("IBT", "SHSTK")), "aarch64": ("AArch64 feature:", ("BTI", "PAC"))}
faults = []


def run(command, **options):
    return subprocess.run(command, check=True, capture_output=True, text=True,
                          env=dict(os.environ, LC_ALL="C"), **options).stdout


def cache_value(build, name):
    for line in open(os.path.join(build, "CMakeCache.txt")):
        if re.match(rf"{name}:[A-Z]+=", line):
            return line.split("=", 1)[1].strip()
    return ""


def first_instructions(objdump, path):
    """Each symbol in the code of `path`, with its first instruction, and
    whether its body authenticates a return address and signs one."""
    text = run([objdump, "-d", "--no-show-raw-insn", "-C", path])
    functions, name = {}, None
    for line in text.splitlines():
        label = re.match(r"^[0-9a-f]+ <(.+)>:$", line)
        if label:
            name = label.group(1)
            functions[name] = [None, False, False]
            continue
        instruction = re.match(r"^\s+[0-9a-f]+:\s+(\S+)", line)
        if name and instruction:
            if functions[name][0] is None:
                functions[name][0] = instruction.group(1)
            if instruction.group(1) in ("autiasp", "retaa"):
                functions[name][1] = True
            if instruction.group(1) in ("paciasp", "pacibsp"):
                functions[name][2] = True
    return functions


def global_functions(nm, path):
    listed = run([nm, "-C", "--defined-only", "-g", path])
    return {line.split(" ", 2)[2] for line in listed.splitlines() if line.split(" ")[1:2] in (["T"], ["W"])}


def check_entries(what, functions, names, landing):
    # A file of data alone (a table the compiler makes) defines no function
    # to read; one that defines some must show them.
    if not names:
        return
    checked = 0
    for name in sorted(names):
        if name not in functions:
            continue
        checked += 1
        if functions[name][0] not in landing:
            faults.append(f"{what}: {name} starts with {functions[name][0]}, not {' or '.join(landing)}")
    if checked == 0:
        faults.append(f"{what}: no function of the program's own to read")


def main():
    build, program = sys.argv[1], sys.argv[2]
    headers = run(["readelf", "--file-header", "--program-headers", "--wide", program])
    stack = [line for line in headers.splitlines() if line.split()[:1] == ["GNU_STACK"]]
    if len(stack) != 1 or "E" in stack[0].split()[6]:
        faults.append(f"{program}: the stack is executable, or has no header: {stack}")
    machine = re.search(r"Machine:\s+(.+)", headers).group(1).strip()
    machine = {"Advanced Micro Devices X86-64": "x86_64", "AArch64": "aarch64"}.get(machine)
    if machine is None:
        print("check_hardening: no landing pads to read on this machine; the stack is not executable")
        return finish()
    objdump = cache_value(build, "CMAKE_OBJDUMP") or "objdump"
    nm = cache_value(build, "CMAKE_NM") or "nm"
    landing = LANDING[machine]
    note, properties = NOTE[machine]

    sources = os.path.join(cache_value(build, "CMAKE_HOME_DIRECTORY"), "src", "")
    entries = [e for e in json.load(open(os.path.join(build, "compile_commands.json")))
               if e["file"].startswith(sources)]
    if not entries:
        faults.append("no source of the program in compile_commands.json")
    with tempfile.TemporaryDirectory() as scratch:
        for number, entry in enumerate(entries):
            words = shlex.split(entry["command"])
            out = os.path.join(scratch, f"{number}.o")
            at = words.index("-o")
            words[at + 1] = out
            words = [w for w in words if not w.startswith("-flto") and w != "-fno-fat-lto-objects"]
            run(words, cwd=entry["directory"])
            source = os.path.relpath(entry["file"], sources)
            notes = run(["readelf", "--notes", "--wide", out])
            found = [line.split(note, 1)[1] for line in notes.splitlines() if note in line]
            if not found or not all(p in found[0] for p in properties):
                faults.append(f"{source}: the object notes {found or 'no property'}, not {', '.join(properties)}")
            check_entries(source, first_instructions(objdump, out), global_functions(nm, out), landing)

    # The linked program, before it is stripped.
    linked = os.path.join(build, "cyclemax")
    functions = first_instructions(objdump, linked)
    own = {n for n in global_functions(nm, linked) if n == "main" or n.startswith("cyclemax::")}
    check_entries("the linked program", functions, own | {"main"}, landing)
    if machine == "aarch64":
        signing = [n for n, (_, authenticates, _) in functions.items()
                   if authenticates and (n == "main" or n.startswith("cyclemax::"))]
        if not signing:
            faults.append("the linked program: no function of its own authenticates its return address")
        for name in signing:
            if not functions[name][2]:
                faults.append(f"the linked program: {name} authenticates a return address it did not sign")
    return finish(f"{len(entries)} objects and the linked program")


def finish(what=None):
    print("\n".join(faults), file=sys.stderr)
    if faults:
        return 1
    if what:
        print(f"check_hardening: landing pads and property notes in {what}; the stack is not executable")
    return 0


if __name__ == "__main__":
    sys.exit(main())
