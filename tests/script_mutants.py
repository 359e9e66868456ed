"""The mutants of the build's and the checks' own scripts (shell, CMake,
Python), for tests/mutate: a command removed, a test negated, a flag dropped.
Each is judged by the checks that run its file (JUDGES below)."""

import os
import re

# ------------------------------------------------------------ which files

# The checks that run each script, cheapest first; a mutant is killed by the
# first that fails, or by a build that no longer configures or builds. The
# others build incrementally, where an output a mutant no longer makes may be
# left from before, and a toolchain file is read only at a first configure;
# the reproducible release (a minute and more) builds afresh, in clones, so
# it comes last, and judges what the others let through. A check of ctest's
# is judged by its own cases alone (ctest:NAME), and, as a check that only
# checks less still passes, by the faults tests/check-faults holds for it.
JUDGES = {
    "cmake/aarch64-linux-gnu.cmake": ["install-arm64"],
    "cmake/cpack_project.cmake": ["ctest", "install", "install-arm64", "source", "static", "winzip",
                                  "reproducible"],
    "cmake/debian_cross.cmake": ["install-arm64"],
    "cmake/deb_package.cmake": ["ctest", "install", "reproducible"],
    "cmake/i686-w64-mingw32.cmake": ["winzip", "reproducible"],
    "cmake/machine_name.cmake": ["ctest", "static", "reproducible"],
    "cmake/manual_forms.cmake": ["ctest", "install", "winzip", "reproducible"],
    "cmake/package.cmake": ["ctest", "install", "install-arm64", "source", "static", "winzip",
                            "reproducible"],
    "cmake/reproducible_tar.cmake": ["ctest", "source", "static", "reproducible"],
    "cmake/source_archive.cmake": ["source", "reproducible"],
    "cmake/source_date_epoch.cmake": ["ctest", "install", "source", "static", "winzip",
                                      "reproducible"],
    "cmake/staged_folders.cmake": ["install", "static", "reproducible"],
    "cmake/tarball_package.cmake": ["ctest", "static", "reproducible"],
    "cmake/target_depends.cmake": ["ctest", "install-arm64"],
    "cmake/zip_package.cmake": ["ctest", "winzip", "reproducible"],
    "packaging/make_release": ["ctest", "reproducible"],
    "tests/check_archive_failure": ["ctest:packaging.archive_failure"],
    "tests/check_deb_ar": ["ctest:packaging.deb_outer_archive"],
    "tests/check_hardening": ["install", "static", "install-arm64"],
    "tests/check_install": ["install", "install-arm64"],
    "tests/check_release_steps": ["ctest:packaging.release_steps"],
    "tests/check_machine_name.cmake": ["ctest:packaging.machine_name"],
    "tests/check_reproducible": ["reproducible"],
    "tests/check_source_package": ["source"],
    "tests/check_static_tarball": ["static"],
    "tests/check_syscall_faults": ["syscall"],
    "tests/check_build_follows_sources": ["ctest:packaging.build_follows_sources"],
    "tests/check_target_depends.cmake": ["ctest:packaging.target_depends"],
    "tests/check_windows_manual": ["ctest:manual_", "winzip"],
    "tests/check_windows_zip": ["winzip"],
    "tests/has_end_to_end_cases": ["ctest:set_up.end_to_end_guard"],
    "tests/release_checks.sh": ["install", "source", "static", "winzip", "reproducible"],
}

# Scripts of those trees that no check here runs in the time a mutant has.
NOT_JUDGED = {
    "cmake/arm-linux-gnueabihf.cmake": "run only by its own build for another machine, as "
                                       "the aarch64 one stands for them all",
    "cmake/s390x-linux-gnu.cmake": "run only by its own build for another machine, as the "
                                   "aarch64 one stands for them all",
    "cmake/x86_64-w64-mingw32.cmake": "run only by the 64-bit Windows build and its suite under Wine",
    "tests/run_all": "judged only by the whole test command",
}


def script_files(listed, root):
    """The scripts among the tracked files (paths from root), with the
    language of each."""
    chosen = {}
    for path in listed:
        if not (path.startswith(("packaging/", "cmake/", "tests/check_"))
                or path in ("tests/run_all", "tests/release_checks.sh",
                            "tests/has_end_to_end_cases")):
            continue
        language = language_of(os.path.join(root, path))
        if language:
            chosen[path] = language
    return chosen


def language_of(path):
    if path.endswith(".cmake"):
        return "cmake"
    if path.endswith(".in"):
        return None
    try:
        with open(path, encoding="utf-8") as f:
            first = f.readline()
    except OSError:
        return None
    if "python" in first:
        return "python"
    if "bash" in first or " sh" in first or path.endswith(".sh"):
        return "shell"
    return None


def inside_quote(line, i, quote, escaping):
    """One step inside a quoted text: (the step's text blanked, the next
    index, whether the quoted text goes on)."""
    if line[i] == "\\" and escaping:
        return "  ", i + 2, True
    if line[i] == quote:
        return quote, i + 1, False
    return " ", i + 1, True


# ------------------------------------------------------------------ shell

SHELL_KEYWORDS = {"if", "then", "else", "elif", "fi", "for", "while", "until", "do", "done",
                  "case", "esac", "function", "{", "}", "(", ")", ";;", "local", "declare",
                  "export", "readonly", "return", "exit", "shopt", "trap", "source", ".",
                  "break", "continue", "echo", "printf", "shift", "cd"}
FLAG_NAME = r"--?[A-Za-z][\w.+-]*"
FLAG = FLAG_NAME + r"(?:=\S*)?"
# In a masked shell line: a value may be quoted, its text blanked to spaces.
SHELL_FLAG = FLAG_NAME + r"(?:=(?:\"[^\"]*\"|'[^']*'|[^\s\"'])*)?"


# A here-document's start; its word may be quoted, which the mask blanks.
HEREDOC = re.compile(r"(?<!<)<<-?\s*(?=['\"\w])")


def shell_masks(lines):
    """For each line: its text with quoted text and comments blanked, or None
    inside a here-document or a quoted text that began on an earlier line.
    A here-document that is itself a shell script (a stand-in a check writes
    out) is masked as shell; any other is left alone, as another language."""
    masks = []
    quote = None
    heredoc = None
    body_is_shell = False
    for index, line in enumerate(lines):
        if heredoc is not None:
            if line.strip() == heredoc:
                # Blank, not None: the line after it begins a command.
                heredoc = None
                masks.append("")
                continue
            if not body_is_shell:
                masks.append(None)
                continue
        began_inside = quote is not None
        out = []
        i = 0
        while i < len(line):
            c = line[i]
            if quote:
                piece, i, going = inside_quote(line, i, quote, quote == '"')
                out.append(piece)
                quote = quote if going else None
                continue
            if c in "\"'":
                quote = c
                out.append(c)
            elif c == "\\":
                out.append(line[i:i + 2])
                i += 2
                continue
            elif c == "#" and (i == 0 or line[i - 1] in " \t;"):
                out.append(" " * (len(line) - i))
                break
            else:
                out.append(c)
            i += 1
        masked = "".join(out)[: len(line)]
        masks.append(None if began_inside or quote else masked)
        here = HEREDOC.search(masked) if not began_inside else None
        if here:
            heredoc = re.match(r"['\"]?(\w+)", line[here.end():]).group(1)
            body = lines[index + 1] if index + 1 < len(lines) else ""
            body_is_shell = re.match(r"#!.*\b(ba)?sh$", body) is not None
    return masks


def shell_mutants(lines):
    """(line index, line count, replacement) for a shell script."""
    found = []
    masks = shell_masks(lines)
    for index, masked in enumerate(masks):
        if masked is None or not masked.strip():
            continue
        text = lines[index]
        previous = masks[index - 1] if index > 0 else ""
        continued = previous is None or previous.rstrip().endswith("\\")
        stripped = masked.strip()
        indent = text[: len(text) - len(text.lstrip())]
        first_word = stripped.split()[0]

        def put(new):
            if new != text:
                found.append((index, 1, new))

        # A command removed: it becomes `:`, which takes and ignores its words.
        if (not continued and first_word not in SHELL_KEYWORDS and ";;" not in stripped
                and not re.match(r"^\w+=", stripped) and not re.match(r"^[\w-]+\(\)", stripped)
                and not re.match(r"^[^\s(]*\)", stripped)):
            put(indent + ": " + text.lstrip())
        # A test negated.
        keyword = re.match(r"^(\s*(?:if|elif|while|until) )(!\s)?", masked)
        if keyword and not continued:
            head = keyword.group(1)
            if keyword.group(2):
                put(head + text[len(keyword.group(0)):])
            else:
                put(head + "! " + text[len(head):])
        for match in re.finditer(r"(?<=\s)(=|==|!=|-eq|-ne|-lt|-ge|-gt|-le|-z|-n)(?=\s)", masked):
            if "[" not in masked[: match.start()]:
                continue
            swapped = {"=": "!=", "==": "!=", "!=": "=", "-eq": "-ne", "-ne": "-eq",
                       "-lt": "-ge", "-ge": "-lt", "-gt": "-le", "-le": "-gt",
                       "-z": "-n", "-n": "-z"}[match.group(1)]
            put(text[: match.start()] + swapped + text[match.end():])
        for match in re.finditer(r"(?<=\[ )(-[fdexsrwL])(?= )", masked):
            put(text[: match.start()] + "! " + text[match.start():])
        for match in re.finditer(r" (&&|\|\|) ", masked):
            other = "||" if match.group(1) == "&&" else "&&"
            put(text[: match.start() + 1] + other + text[match.end() - 1:])
        for match in re.finditer(r"(?:^\s*|(?<=&& )|(?<=\|\| ))! ", masked):
            if not re.match(r"^\s*(if|elif|while|until) ", masked):
                put(text[: match.end() - 2] + text[match.end():])
        # A flag dropped, where it is a word of its own.
        if first_word not in ("[", "[[", "test", "case", "echo", "printf", "local"):
            for match in re.finditer(r"(?<=\s)(" + SHELL_FLAG + r")(?=\s|$)", masked):
                if "[ " in masked[: match.start()] or "[[ " in masked[: match.start()]:
                    continue
                put(text[: match.start() - 1] + text[match.end():])
    return found


# ------------------------------------------------------------------ CMake

CMAKE_CONTROL = {"if", "elseif", "else", "endif", "foreach", "endforeach", "while", "endwhile",
                 "function", "endfunction", "macro", "endmacro", "return", "break", "continue",
                 "block", "endblock", "cmake_minimum_required", "cmake_policy", "project",
                 "include_guard", "message"}


def cmake_masks(lines):
    """Each line with quoted arguments' insides and comments blanked, or None
    inside a bracket argument or a quoted one from an earlier line."""
    masks = []
    quote = False
    bracket = None
    for line in lines:
        if bracket:
            masks.append(None)
            if bracket in line:
                bracket = None
            continue
        began_inside = quote
        out = []
        i = 0
        while i < len(line):
            c = line[i]
            if quote:
                piece, i, quote = inside_quote(line, i, '"', True)
                out.append(piece)
                continue
            if c == '"':
                quote = True
                out.append(c)
            elif c == "#":
                out.append(" " * (len(line) - i))
                break
            elif c == "[" and re.match(r"\[=*\[", line[i:]):
                opened = re.match(r"\[(=*)\[", line[i:])
                bracket = "]" + opened.group(1) + "]"
                rest = line[i + len(opened.group(0)):]
                if bracket in rest:
                    length = len(opened.group(0)) + rest.index(bracket) + len(bracket)
                    out.append(" " * length)
                    i += length
                    bracket = None
                    continue
                out.append(" " * (len(line) - i))
                break
            else:
                out.append(c)
            i += 1
        masks.append(None if began_inside else "".join(out)[: len(line)])
    return masks


def cmake_mutants(lines):
    found = []
    masks = cmake_masks(lines)
    depth = 0  # open parentheses from the lines before
    for index, masked in enumerate(masks):
        if masked is None:
            continue
        text = lines[index]
        at_start = depth == 0
        depth = max(0, depth + masked.count("(") - masked.count(")"))
        call = re.match(r"^(\s*)(\w+)\s*\(", masked) if at_start else None
        if call:
            name = call.group(2).lower()
            # The lines of the whole call.
            end = index
            open_count = 0
            for later in range(index, len(lines)):
                later_mask = masks[later] if masks[later] is not None else ""
                open_count += later_mask.count("(") - later_mask.count(")")
                end = later
                if open_count <= 0:
                    break
            if name not in CMAKE_CONTROL:
                commented = "\n".join("#" + lines[k] for k in range(index, end + 1))
                found.append((index, end - index + 1, commented))
            if name in ("if", "elseif", "while") and end == index:
                inner = re.match(r"^(\s*\w+\s*\()(.*)(\)\s*)$", text)
                if inner:
                    condition = inner.group(2)
                    if condition.startswith("NOT ") and "(" not in masked[len(inner.group(1)):-1]:
                        found.append((index, 1, inner.group(1) + condition[4:] + inner.group(3)))
                    else:
                        found.append((index, 1, inner.group(1) + "NOT (" + condition + ")" +
                                      inner.group(3)))
                    for match in re.finditer(r" (AND|OR) ", masked):
                        other = "OR" if match.group(1) == "AND" else "AND"
                        found.append((index, 1, text[: match.start() + 1] + other +
                                      text[match.end() - 1:]))
        # A flag dropped: a word of its own, bare or quoted whole.
        for match in re.finditer(r'(?<=[\s(])("?)(' + FLAG + r')\1(?=[\s)]|$)', text):
            if masked[match.start()] != text[match.start()]:
                continue
            if match.group(1) and masked[match.start() + 1] != " ":
                continue
            if not match.group(1) and masked[match.start():match.end()] != match.group(0):
                continue
            start, end = match.start(), match.end()
            # The space before it goes with it.
            if start > 0 and text[start - 1] in " \t":
                start -= 1
            found.append((index, 1, text[:start] + text[end:]))
    return [m for m in found if m[2] != "\n".join(lines[m[0]:m[0] + m[1]])]


# ----------------------------------------------------------------- Python

PYTHON_SWAPS = [(" == ", " != "), (" != ", " == "), (" < ", " <= "), (" <= ", " < "),
                (" > ", " >= "), (" >= ", " > "), (" and ", " or "), (" or ", " and "),
                (" not in ", " in "), (" is not ", " is "), (" + ", " - "), (" - ", " + ")]


def python_masks(lines):
    masks = []
    triple = None
    for line in lines:
        if triple:
            masks.append(None)
            if triple in line:
                triple = None
            continue
        out = []
        quote = None
        i = 0
        while i < len(line):
            c = line[i]
            if quote:
                piece, i, going = inside_quote(line, i, quote, True)
                out.append(piece)
                quote = quote if going else None
                continue
            if line.startswith(('"""', "'''"), i):
                closing = line.find(line[i:i + 3], i + 3)
                if closing < 0:
                    triple = line[i:i + 3]
                    out.append(" " * (len(line) - i))
                    break
                out.append(" " * (closing + 3 - i))
                i = closing + 3
                continue
            elif c in "\"'":
                quote = c
                out.append(c)
            elif c == "#":
                out.append(" " * (len(line) - i))
                break
            else:
                out.append(c)
            i += 1
        masks.append("".join(out)[: len(line)])
    return masks


def python_mutants(lines):
    found = []
    masks = python_masks(lines)
    depth = 0
    for index, masked in enumerate(masks):
        if masked is None:
            continue
        text = lines[index]
        at_start = depth == 0
        depth = max(0, depth + sum(masked.count(c) for c in "([{") -
                    sum(masked.count(c) for c in ")]}"))
        if not masked.strip() or not at_start:
            continue
        indent = text[: len(text) - len(text.lstrip())]
        stripped = masked.strip()

        def put(new):
            if new != text:
                found.append((index, 1, new))

        for old, new in PYTHON_SWAPS:
            for match in re.finditer(re.escape(old), masked):
                if old == " in " and masked[max(0, match.start() - 4):match.start()] == " not":
                    continue
                put(text[: match.start()] + new + text[match.end():])
        for match in re.finditer(r"(?<= )in (?!range\b)", masked):
            before = masked[:match.start()]
            # A loop's `in`, in a statement or a comprehension, is no test.
            if before.rstrip().endswith("not") or re.search(r"\bfor [\w, ()]+ $", before):
                continue
            put(text[: match.start()] + "not in " + text[match.end():])
        for old, new in (("True", "False"), ("False", "True")):
            for match in re.finditer(r"\b%s\b" % old, masked):
                put(text[: match.start()] + new + text[match.end():])
        condition = re.match(r"^(\s*(?:if|elif|while) )(.*)(:)\s*$", masked)
        if condition and depth == 0:
            cond = text[len(condition.group(1)):len(condition.group(1)) + len(condition.group(2))]
            put(condition.group(1) + "not (" + cond + "):")
        # A statement removed: a call or an assignment on one line.
        if (depth == 0 and not re.match(r"^(return|def|class|import|from|if|elif|else|while|for|"
                                        r"try|except|finally|with|raise|pass|continue|break|"
                                        r"global|nonlocal|assert|yield|lambda|@)\b", stripped)
                and not stripped.endswith(":")
                and re.match(r"^[\w.\[\]]+\s*(\(|=|\+=|-=|\|=)", stripped)):
            put(indent + "pass")
        # A flag dropped from a list of arguments.
        for match in re.finditer(r'"(' + FLAG + r')",\s*', text):
            if masked[match.start()] == '"' and masked[match.start() + 1] == " ":
                put(text[: match.start()] + text[match.end():])
    return found


GENERATORS = {"shell": shell_mutants, "cmake": cmake_mutants, "python": python_mutants}


def mutants_of(language, lines):
    unique = []
    for mutant in GENERATORS[language](lines):
        if mutant not in unique:
            unique.append(mutant)
    return unique
