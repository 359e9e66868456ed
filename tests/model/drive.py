#!/usr/bin/env python3
"""Random cases for cyclemax, run for real and compared with the model.

Each case is an argument list and an input drawn from what users write.
The built program runs it through a regular file, a pipe fed in uneven
pieces, one pipe shared by standard output and standard error, sometimes a
pseudo-terminal and sometimes with a failed read or write.  On Linux each
run is traced with strace, so the driver also compares the size of every
read of standard input and of every write of standard output and standard
error with the model (tests/model/cyclemax_model.py).  Under an emulator
only the bytes and the status are compared.

    drive.py --seconds 60              # a seed from the clock, printed first
    drive.py --seed S [--case I]       # replay a run, or one case of it
    drive.py --emulator "qemu-aarch64 -L /usr/aarch64-linux-gnu" \\
             --program build-aarch64/cyclemax --seconds 20

The exit status is 0 only when every case agreed.
"""

from __future__ import annotations

import argparse
import dataclasses
import errno
import fcntl
import multiprocessing
import os
import pty
import random
import re
import selectors
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import termios
import threading
import time
import traceback
import types
from dataclasses import dataclass, field
from typing import Optional

HERE = os.path.dirname(os.path.abspath(__file__))
DEFAULT_PROGRAM = "/work/main/build/cyclemax"
FALLBACK_PROGRAM = "/work/main/build-new/cyclemax"

BLOCK = 256
BIG_BLOCK = 65536

# ---------------------------------------------------------------------------
# The model, loaded when it is there.

_model = None
_model_error = None
MODEL_PATH = os.path.join(HERE, "cyclemax_model.py")
TEXTS: dict = {"HELP_TEXT": None, "VERSION_TEXT": None}


def load_model():
    """Import the model beside this file; None (with the reason kept) if it
    is missing or broken, so that the runs are still compared among
    themselves."""
    global _model, _model_error
    if _model is not None or _model_error is not None:
        return _model
    try:
        if not os.path.exists(MODEL_PATH):
            raise ImportError(f"no {MODEL_PATH}")
        with open(MODEL_PATH) as f:
            source = f.read()
        _model = types.ModuleType("cyclemax_model")
        _model.__file__ = MODEL_PATH
        # Registered before it runs: its dataclasses look their module up.
        sys.modules["cyclemax_model"] = _model
        exec(compile(source, MODEL_PATH, "exec"), _model.__dict__)
        for name in ("run", "Fault", "Outcome"):
            if not hasattr(_model, name):
                raise ImportError(f"cyclemax_model has no {name}")
        # The manual does not give the help and version texts: the model
        # takes the program's own (checked against the manual at the start),
        # so that which arguments give which text, and the status, are judged.
        for name, text in TEXTS.items():
            if text is not None and hasattr(_model, name):
                setattr(_model, name, text)
    except Exception as exc:  # the model may be half written
        _model = None
        _model_error = f"{type(exc).__name__}: {exc}"
    return _model


def model_too_wide():
    exc = getattr(_model, "TooWide", None)
    return exc if isinstance(exc, type) else ()


# ---------------------------------------------------------------------------
# Showing bytes.

def bytes_expr(data: bytes) -> str:
    """A Python expression that rebuilds `data`, with long runs written as
    repetitions so that a 64 KiB input still prints in a few lines."""
    chunks = []
    lit = bytearray()
    i = 0
    n = len(data)
    while i < n:
        best = None
        for unit in range(1, 17):
            if i + unit * 2 > n:
                break
            u = data[i:i + unit]
            count = 1
            while data[i + count * unit:i + (count + 1) * unit] == u:
                count += 1
            if count * unit >= 48 and count >= 4:
                if best is None or count * unit > best[0] * best[1]:
                    best = (count, unit)
        if best:
            if lit:
                chunks.append(repr(bytes(lit)))
                lit.clear()
            count, unit = best
            chunks.append(f"{bytes(data[i:i + unit])!r} * {count}")
            i += count * unit
        else:
            lit.append(data[i])
            i += 1
    if lit:
        chunks.append(repr(bytes(lit)))
    return " + ".join(chunks) if chunks else "b''"


def short(data: bytes, limit: int = 160) -> str:
    if len(data) <= limit:
        return repr(data)
    return f"{data[:limit // 2]!r} ... {data[-limit // 2:]!r} ({len(data)} bytes)"


def diff_bytes(name: str, got: bytes, want: bytes) -> Optional[str]:
    """None when equal; else where they differ, with the lines around it."""
    if got == want:
        return None
    k = 0
    m = min(len(got), len(want))
    while k < m and got[k] == want[k]:
        k += 1
    start = max(0, got.rfind(b"\n", 0, k) + 1 if k else 0)
    start = max(start, k - 120)
    return (f"{name} differs at byte {k} (got {len(got)} bytes, want {len(want)}):\n"
            f"      got:  {got[start:k + 80]!r}\n"
            f"      want: {want[start:k + 80]!r}")


def diff_list(name: str, got: list, want: list) -> Optional[str]:
    if got == want:
        return None
    k = 0
    while k < min(len(got), len(want)) and got[k] == want[k]:
        k += 1
    lo = max(0, k - 3)
    return (f"{name} differ at item {k} (got {len(got)}, want {len(want)}):\n"
            f"      got:  {got[lo:k + 6]}\n"
            f"      want: {want[lo:k + 6]}")


# ---------------------------------------------------------------------------
# Numbers as users write them.

EDGE16 = [-32769, -32768, -32767, -2, -1, 0, 1, 2, 32766, 32767, 32768, 32769,
          65534, 65535, 65536, 65537, 98303, 98304, -65535, -65536, -65537]
EDGE32 = [2**31 - 1, 2**31, -2**31, -2**31 - 1, 2**32 - 1, 2**32, -(2**32 - 1),
          -2**32, 2**31 + 1, -2**31 + 1]
EDGE64 = [2**63 - 1, 2**63, -2**63, -2**63 - 1, 2**64 - 1, 2**64, -(2**64 - 1),
          10**19, 10**20, -10**19]

PREFIXES = {"$": 16, "%": 2, "&": 8}

NOT_NUMBERS = [b"x", b"1x", b"12a", b"$G", b"$", b"%", b"&", b"%102", b"&9",
               b"-", b"+", b"--5", b"+-1", b"-+1", b"0x10", b"1e3", b"1.5",
               b"1,000", b"$-5", b"%-1", b"\xd9\xa1", b"\x00", b"abc", b"++",
               b"$+1", b"\x7f", b"\xc3\xa9", b"#", b"12-3", b"$$1", b"-$",
               b"+&", b"%2", b"&8", b"$g0", b"\x0b", b"\x0c", b"1\x0b"]

JUNK = [b"junk", b"# note", b"x", b"5 6", b"-", b"\x1a", b"==", b"1", b"a b c",
        b"\xef\xbb\xbf", b"\xff", b"\x7f", b"\x00", b"'quoted'", b"99999999999999999999",
        b"tab\there", b"\x1b[0m", b"\x1a\x1a"]


def digits_of(mag: int, base: int, rng: random.Random) -> str:
    if base == 10:
        return str(mag)
    s = format(mag, {16: "x", 2: "b", 8: "o"}[base])
    if base == 16:
        style = rng.random()
        if style < 0.4:
            s = s.upper()
        elif style < 0.6:
            s = "".join(c.upper() if rng.random() < 0.5 else c for c in s)
    return s


def render(rng: random.Random, v: int, bits: int, form: Optional[str] = None,
           length: Optional[int] = None) -> bytes:
    """Write the value `v` as a token: decimal or prefixed, with a sign or
    not, negative prefixed values either negated or as a bit pattern of
    `bits` bits, and padded with leading zeros to `length` characters."""
    if form is None:
        r = rng.random()
        form = "" if r < 0.6 else ("$" if r < 0.8 else ("%" if r < 0.9 else "&"))
    if form == "":
        sign = "-" if v < 0 else rng.choice(["", "", "", "+"])
        mag, base = abs(v), 10
    else:
        base = PREFIXES[form]
        if v < 0 and (rng.random() < 0.5 or -v > 2**bits):
            sign, mag = "-", -v
        elif v < 0:
            sign, mag = rng.choice(["", "", "+"]), v % 2**bits
        else:
            sign, mag = rng.choice(["", "", "", "+"]), v
    digits = digits_of(mag, base, rng)
    if length is not None:
        zeros = length - len(sign) - len(form) - len(digits)
        if zeros > 0:
            digits = "0" * zeros + digits
    elif rng.random() < 0.08:
        digits = "0" * rng.randint(1, 4) + digits
    return (sign + form + digits).encode()


# ---------------------------------------------------------------------------
# Inputs.

@dataclass
class Plan:
    """What the argument list asks, as the generator meant it."""
    wide: bool = False          # some argument may turn --wide on
    buffered: bool = False      # --buffered is surely in force
    reads: bool = True          # the run should read its input
    plain: bool = True          # known options only, no -- and no operands
    operands: bool = False


class Numbers:
    """Draws the values of one case.  Under --wide every number of a case
    lies in one window (or every positive one at most 32767), so that any
    pairing of them is a range the model can walk."""

    def __init__(self, rng: random.Random, wide: bool):
        self.rng = rng
        self.wide = wide
        self.bits = 64 if wide else 32
        self.kind = "16-bit"
        self.lo = self.hi = 0
        if wide:
            k = rng.random()
            if k < 0.3:
                self.kind = "wide-table"       # positives within 1..32767
            elif k < 0.55:
                self.kind = "wide-small"
                self.lo = rng.randint(-3000, 30000)
                self.hi = self.lo + rng.randint(0, 3000)
            elif k < 0.7:
                self.kind = "wide-32767"
                self.lo = 32767 - rng.randint(0, 1500)
                self.hi = self.lo + rng.randint(1, 2500)
            elif k < 0.88:
                self.kind = "wide-large"
                base = rng.choice([2**31, 2**32, 10**9, 10**12, 2**40, 2**53,
                                   rng.randint(2**33, 2**62)])
                self.lo = base - rng.randint(0, 800)
                self.hi = self.lo + rng.randint(0, 800)
            else:
                self.kind = "wide-top"
                self.hi = 2**63 - 1 - rng.choice([0, 0, 1, 2, rng.randint(0, 100)])
                self.lo = self.hi - rng.randint(0, 150)

    @property
    def small(self) -> bool:
        """True when a 0 paired with any number stays a short range."""
        return not self.wide or self.kind in ("wide-table", "wide-small", "wide-32767")

    def value(self) -> int:
        rng = self.rng
        if not self.wide:
            r = rng.random()
            if r < 0.35:
                return rng.randint(1, 1000)
            if r < 0.5:
                return rng.randint(1, 32767)
            if r < 0.62:
                return rng.randint(-70000, 140000)
            if r < 0.82:
                return rng.choice(EDGE16)
            if r < 0.92:
                return rng.choice(EDGE32)
            return rng.randint(-2**31, 2**31 - 1)
        if self.kind == "wide-table":
            r = rng.random()
            if r < 0.5:
                return rng.randint(1, 32767)
            if r < 0.7:
                return rng.choice([32767, 32766, 1, 0, -1, -2**63, -2**63 + 1, -2**31, -32768])
            if r < 0.85:
                return rng.randint(1, 1000)
            return rng.randint(-2**63, 0)
        if rng.random() < 0.25:
            return rng.choice([self.lo, self.hi])
        return rng.randint(self.lo, self.hi)

    def bad_number(self) -> bytes:
        """A token that is a number out of the range its form takes."""
        rng = self.rng
        if self.wide:
            v = rng.choice([2**63, -2**63 - 1, 10**19, 10**20, -10**19, 2**64 + 1])
            r = rng.random()
            if r < 0.5:
                return render(rng, v, 64, "")
            if r < 0.75:
                return rng.choice([b"$10000000000000000", b"%1" + b"0" * 64,
                                   b"&2" + b"0" * 21, b"-$10000000000000000"])
            return b"9" * rng.randint(20, 40)
        v = rng.choice([2**31, -2**31 - 1, 10**10, 2**63, 10**20])
        r = rng.random()
        if r < 0.5:
            return render(rng, v, 32, "")
        if r < 0.75:
            return rng.choice([b"$100000000", b"%1" + b"0" * 32, b"&40000000000",
                               b"-$100000000", b"$FFFFFFFFF"])
        return b"9" * rng.randint(11, 30)

    def token(self, tags: set, length: Optional[int] = None) -> bytes:
        rng = self.rng
        v = self.value()
        form = None
        if not self.wide and rng.random() < 0.15:
            # A prefixed form takes any 32-bit pattern: draw one.
            form = rng.choice("$%&")
            v = rng.choice([0xFFFFFFFF, 0x80000000, 0x7FFFFFFF, 0xFFFF, 0x8000,
                            0x7FFF, 0x10000, rng.randint(0, 2**32 - 1)])
        if self.wide and rng.random() < 0.1:
            form = rng.choice("$%&")
        if self.wide and length is not None and length > 255:
            # A split token's halves pair with each other and with the rest:
            # decimal digits of a number below 32768 keep both halves small.
            form = ""
            v = max(-32767, min(32767, v)) if self.kind != "wide-table" else rng.randint(-32767, 32767)
        tok = render(rng, v, self.bits, form, length)
        head = tok.lstrip(b"+-")[:1]
        if head and head in b"$%&":
            tags.add(("signed-prefix" if tok[:1] in (b"+", b"-") else "prefix") + head.decode())
        return tok


def ws(rng: random.Random, lo: int = 1, hi: int = 3) -> bytes:
    return bytes(rng.choice(b"  \t") for _ in range(rng.randint(lo, hi)))


def eol(rng: random.Random, tags: set) -> bytes:
    e = rng.choice([b"\n", b"\n", b"\n", b"\r\n", b"\r\n", b"\r", b"\n\r"])
    tags.add({b"\n": "lf", b"\r\n": "crlf", b"\r": "cr", b"\n\r": "lfcr"}[e])
    return e


@dataclass
class Built:
    data: bytearray = field(default_factory=bytearray)
    marks: list = field(default_factory=list)      # offsets worth a refill edge
    inserts: list = field(default_factory=list)    # (offset, what may go there)

    def add(self, b: bytes, mark: bool = False):
        if mark:
            self.marks.append(len(self.data))
        self.data += b
        if mark:
            self.marks.append(len(self.data))


def make_input(rng: random.Random, plan: Plan, tags: set, small: bool) -> bytes:
    """One input: pairs with every kind of separator, line end, prefix and
    edge value, and an ending drawn from what users leave at the end."""
    nums = Numbers(rng, plan.wide)
    tags.add(nums.kind)
    b = Built()
    r = rng.random()
    bom = None
    if r < 0.04:
        bom = rng.choice([b"\xef\xbb\xbf", b"\xff\xfe", b"\xfe\xff"])
        tags.add("bom")
    elif r < 0.055:
        bom = "utf16"
        tags.add("utf16")
    elif r < 0.07:
        b.add(b"\x1a")
        tags.add("ctrlz-start")
    if isinstance(bom, bytes):
        b.add(bom)

    r = rng.random()
    if r < 0.06:
        npairs = 0
    elif r < 0.85:
        npairs = rng.randint(1, 5)
    elif r < 0.97 or small:
        npairs = rng.randint(6, 40)
    else:
        npairs = rng.randint(200, 400)
    many = False
    if plan.buffered and not small and nums.kind in ("16-bit", "wide-table") \
            and rng.random() < 0.25:
        # Enough answers to fill the 64 KiB block of --buffered and more.
        npairs = rng.randint(8500, 10500)
        many = True
        tags.add("many-pairs")

    lines_stop = False
    for i in range(npairs):
        if many:
            a, c = nums.value(), nums.value()
            b.add(render(rng, a, nums.bits, "") + b" " + render(rng, c, nums.bits, "") + b"\n")
            continue
        if i and rng.random() < 0.05:
            b.add(eol(rng, tags))                      # a blank line between pairs
            tags.add("blank-line")
        if rng.random() < 0.1:
            b.add(ws(rng))
        if not (i == 0 and bom):
            b.inserts.append((len(b.data), "lead"))
        length = None
        if rng.random() < 0.06:
            length = rng.choice([254, 255, 255, 256, 256, 257, 300, 510, 511, 512, 513])
            if length > 255 and not nums.small:
                length = rng.choice([254, 255])
            tags.add(f"token-{length}" if length <= 256 else "token-long")
        r = rng.random()
        if r < 0.03:
            tok1 = rng.choice(NOT_NUMBERS)
            tags.add("not-a-number")
            lines_stop = True
        elif r < 0.05:
            tok1 = nums.bad_number()
            tags.add("out-of-range")
            lines_stop = True
        elif r < 0.065:
            t = nums.token(tags)
            k = rng.randint(0, len(t))
            tok1 = t[:k] + b"\x1a" + t[k:]
            tags.add("ctrlz-token")
            lines_stop = True
        else:
            tok1 = nums.token(tags, length)
        b.add(tok1, mark=True)
        r = rng.random()
        if r < 0.7:
            b.add(ws(rng))
        elif r < 0.85:
            b.add(eol(rng, tags))
            tags.add("pair-across-lines")
        elif r < 0.95:
            b.add(ws(rng, 0, 2) + eol(rng, tags) + ws(rng, 0, 2))
            tags.add("pair-across-lines")
        else:
            b.add(ws(rng) + b"\x1a" + ws(rng, 0, 1))
            tags.add("ctrlz-between")
            lines_stop = True
        r = rng.random()
        if r < 0.02:
            tok2 = rng.choice(NOT_NUMBERS)
            tags.add("not-a-number")
        elif r < 0.04:
            tok2 = nums.bad_number()
            tags.add("out-of-range")
        else:
            tok2 = nums.token(tags, length if rng.random() < 0.5 else None)
        b.add(tok2, mark=True)
        b.inserts.append((len(b.data), "trail"))
        r = rng.random()
        if r < 0.12:
            b.add(ws(rng))
            tags.add("trailing-blanks")
        elif r < 0.25:
            j = rng.choice(JUNK)
            if nums.wide and j[:1].isdigit():
                j = render(rng, nums.value(), 64, "") + b" " + render(rng, nums.value(), 64, "")
            b.add(ws(rng) + j + (ws(rng) if rng.random() < 0.3 else b""))
            tags.add("text-after")
            if b"\x1a" in j:
                tags.add("ctrlz-after")
        last = i == npairs - 1
        if not last:
            b.add(eol(rng, tags), mark=True)

    # The ending.
    r = rng.random()
    if npairs == 0:
        if r < 0.3:
            b.add(eol(rng, tags))
            tags.add("blank-end")
        elif r < 0.5:
            b.add(ws(rng))
            tags.add("ws-end")
        elif r < 0.7 and nums.small:
            b.add(nums.token(tags) + rng.choice([b"", b"\n", b" ", b"\r\n", b"\t\n"]))
            tags.add("lone-end")
    elif r < 0.45:
        b.add(eol(rng, tags), mark=True)
    elif r < 0.55:
        pass                                        # no line end after the last pair
    elif r < 0.65:
        b.add(eol(rng, tags) + rng.choice([b"\n", b"\r\n", b" ", b"\t", b"  \n", b"\r"]))
        tags.add("blank-end")
    elif r < 0.72:
        b.add(eol(rng, tags) + ws(rng))
        tags.add("ws-end")
    elif r < 0.82 and nums.small:
        b.add(eol(rng, tags))
        b.add(nums.token(tags), mark=True)
        b.add(rng.choice([b"", b"\n", b" ", b"\r\n", b"\t", b"\n\n"]))
        tags.add("lone-end")
    elif r < 0.9:
        b.add(eol(rng, tags) + ws(rng, 0, 2))
        b.add(b"\x1a", mark=True)
        b.add(rng.choice([b"", b"\n", b"1 2\n", b"x", b"\x1a"]))
        tags.add("ctrlz-end")
    else:
        b.add(eol(rng, tags) + eol(rng, tags))
        tags.add("blank-end")

    data = bytes(b.data)
    if bom == "utf16":
        data = data.decode("latin-1").encode(rng.choice(["utf-16", "utf-16-le", "utf-16-be"]))
        if data[:2] not in (b"\xff\xfe", b"\xfe\xff"):
            data = (b"\xff\xfe" if rng.random() < 0.5 else b"\xfe\xff") + data
        return data

    # Put a token or line edge on a refill edge.
    if b.marks and b.inserts and rng.random() < (0.25 if small else 0.4):
        data = pad_to_edge(rng, b, small, plan, tags)
    return data


def pad_to_edge(rng: random.Random, b: Built, small: bool, plan: Plan, tags: set) -> bytes:
    data = bytes(b.data)
    target = rng.choice(b.marks)
    places = [p for p in b.inserts if p[0] <= target]
    if not places:
        return data
    where, kind = rng.choice(places)
    if small:
        edge, label = BLOCK * rng.randint(1, 3), "edge-256"
    elif rng.random() < 0.7:
        edge, label = BLOCK * rng.choice([1, 1, 2, 3, 4, 255, 256, 257]), "edge-256"
    else:
        edge, label = BIG_BLOCK * rng.choice([1, 1, 2]), "edge-64k"
        if rng.random() < 0.3:
            edge += rng.choice([-BLOCK, BLOCK])
    delta = rng.choice([-2, -1, -1, 0, 0, 1, 1, 2])
    need = edge + delta - target
    while need < 0:
        edge += BLOCK
        need = edge + delta - target
    tags.add(label)
    if kind == "trail":
        pad = bytes(rng.choice(b"     \t") for _ in range(need))
    else:
        r = rng.random()
        if r < 0.5:
            pad = b" " * need
        elif r < 0.65:
            pad = bytes(rng.choice(b" \t") for _ in range(need))
        elif r < 0.75 and not small:
            pad = b"\n" * need                      # lines past 10000 too
            tags.add("many-lines")
        else:
            # Pairs that answer quickly, then blanks up to the edge.
            unit = b"1 1\n"
            cap = need // len(unit)
            if small:
                cap = min(cap, 8)           # each typed line costs a wait
            elif not plan.buffered:
                cap = min(cap, 150)
            k = rng.randint(0, cap)
            pad = unit * k + b" " * (need - k * len(unit))
    return data[:where] + pad + data[where:]


# ---------------------------------------------------------------------------
# Argument lists.

LONGS = ["buffered", "line-buffered", "wide", "jobs", "help", "version"]


def spell(rng: random.Random, name: str) -> str:
    """--name, or a start of it (every long option begins with its own
    letter, so any start of two or more characters after -- is unique)."""
    if rng.random() < 0.5:
        return "--" + name
    return "--" + name[:rng.randint(1, len(name))]


def jobs_arg(rng: random.Random, count: str) -> list[str]:
    opt = spell(rng, "jobs")
    if rng.random() < 0.5:
        return [opt + "=" + count]
    return [opt, count]


OPERANDS = ["pairs.txt", "-", "/?", "a b.txt", "x'y", "\u00fc.txt", "", "in", "--",
            "-x", "--wide", "12", "C:\\pairs.txt"]


def make_args(rng: random.Random, tags: set) -> tuple[list[str], Plan]:
    plan = Plan()
    items: list[list[str]] = []
    if rng.random() < 0.35:
        plan.wide = True
        for _ in range(rng.choice([1, 1, 1, 2])):
            items.append([spell(rng, "wide")])
        if rng.random() < 0.35:
            for _ in range(rng.choice([1, 1, 2])):
                count = str(rng.choice([1, 1, 2, 3, 4, 8, 15, 16]) if rng.random() < 0.97
                            else 1024)
                items.append(jobs_arg(rng, count))
    if rng.random() < 0.3:
        plan.buffered = True
        for _ in range(rng.choice([1, 1, 2])):
            items.append([spell(rng, "buffered")])
    if rng.random() < 0.25:
        # With both, every answer is written at once: not a block to fill.
        plan.buffered = False
        for _ in range(rng.choice([1, 1, 2])):
            items.append([spell(rng, "line-buffered")])
    rng.shuffle(items)
    args = [a for it in items for a in it]

    r = rng.random()
    if r < 0.62:
        tags.add("args-plain" if args else "args-none")
    elif r < 0.72:
        # Files named: not read, told of once.
        plan.plain = False
        plan.operands = True
        names = [rng.choice(OPERANDS[:9]) for _ in range(rng.choice([1, 1, 2, 3, 4, 5]))]
        if rng.random() < 0.3:
            names = ["--"] + [rng.choice(OPERANDS) for _ in range(rng.randint(0, 4))]
            tags.add("args-dashdash")
        if names[0] == "--":
            args += names
        else:
            for nm in names:
                args.insert(rng.randint(0, len(args)), nm)
        tags.add("args-operands")
    elif r < 0.82:
        plan.plain = False
        plan.reads = False
        which = rng.choice([["-h"], [spell(rng, "help")], [spell(rng, "version")],
                            [spell(rng, "help"), spell(rng, "version")],
                            [spell(rng, "version"), "-h"], ["-h", "-h"], ["-hh"]])
        for w in which:
            args.insert(rng.randint(0, len(args)), w)
        if rng.random() < 0.2:
            args.insert(rng.randint(0, len(args)), rng.choice(["pairs.txt", "/?", "-"]))
        if rng.random() < 0.15:
            args.insert(rng.randint(0, len(args)), rng.choice(["--bogus", "-q", "--wide=1"]))
        tags.add("args-help")
    else:
        plan.plain = False
        plan.reads = False
        bad = rng.choice([
            ["--bufferd"], ["--buffer"], ["--bufferedx"], ["--lines"], ["--wider"],
            ["--x"], ["-x"], ["-V"], ["-b"], ["-w"], ["--line-buffered=yes"],
            ["--buffered="], ["--wide=1"], ["--version=2"], ["--help=x"],
            ["--jobs=2"], ["--jobs", "2"], ["--wide", "--jobs=0"], ["--wide", "--jobs=1025"],
            ["--wide", "--jobs=x"], ["--wide", "--jobs="], ["--wide", "--jobs=-1"],
            ["--wide", "--jobs=+2"], ["--wide", "--jobs=2x"], ["--wide", "--jobs= 3"],
            ["--wide", "--jobs=99999999999999999999"], ["--wide", "--jobs=02"],
            ["--wide", "--jobs"], ["--wide", "--jobs", "--buffered"], ["--j=4", "--w"],
            ["--wide", "--jobs=4294967297"], ["--wide", "--j", ""], ["---"], ["--=1"],
            ["--wide", "--jobs=1024", "--jobs=0"], ["-hx"], ["--helpx"], ["-"], ["--Wide"],
            ["--wide", "--jobs", "1", "--jobs", "abc"], ["--bu", "--bufferedd"],
        ])
        if bad == ["-"]:
            plan.reads = True           # "-" names standard input: an operand
            plan.operands = True
        if bad in (["--wide", "--jobs=02"], ["--wide", "--jobs=+2"]):
            plan.reads = True           # the model says whether these count
        k = rng.randint(0, len(args))
        args[k:k] = bad
        tags.add("args-refused")
    # Any argument that may turn --wide on keeps the numbers to ranges the
    # model can walk, whatever the program makes of the rest.
    plan.wide = any(a.startswith("--w") for a in args)
    return args, plan


# ---------------------------------------------------------------------------
# Cases.

WRITE_ERRNOS = [errno.EIO, errno.ENOSPC, errno.EPIPE, errno.EFBIG, errno.EAGAIN,
                errno.EINTR, errno.ENOTCONN, errno.EDQUOT, errno.EBADF]
READ_ERRNOS = [errno.EIO, errno.EBADF, errno.EISDIR, errno.EINTR, errno.EAGAIN,
               errno.ENOENT, errno.EOVERFLOW, errno.ECONNRESET, errno.EINVAL, errno.ENXIO]


@dataclass
class Case:
    seed: int
    index: int
    args: list
    data: bytes
    plan: Plan
    pieces: list
    sleeps: list
    pty: bool
    merged_stdin: str
    fault: Optional[dict]
    variant: Optional[str]
    tags: set

    def describe(self) -> str:
        lines = [f"case {self.index} of seed {self.seed} "
                 f"(replay: drive.py --seed {self.seed} --case {self.index})",
                 f"  args:   {self.args!r}   (shell: {shlex.join(['cyclemax'] + self.args)})",
                 f"  input:  {show_input(self)}",
                 f"  pipe pieces: {self.pieces if len(self.pieces) <= 40 else str(self.pieces[:40])[:-1] + f', ... ({len(self.pieces)} pieces)]'}"]
        if any(self.sleeps):
            lines.append("  sleeps after pieces (s): "
                         + repr({i: s for i, s in enumerate(self.sleeps) if s}))
        lines.append(f"  kinds:  {' '.join(sorted(self.tags))}")
        return "\n".join(lines)


FAILED_INPUTS = os.path.join(tempfile.gettempdir(), "cyclemax-drive-inputs")


def show_input(case: "Case") -> str:
    """The input as a bytes expression; a long one goes whole to a file
    beside the report, and its two ends here."""
    text = bytes_expr(case.data)
    if len(text) <= 3000:
        return text
    os.makedirs(FAILED_INPUTS, exist_ok=True)
    path = os.path.join(FAILED_INPUTS, f"seed{case.seed}-case{case.index}.py")
    with open(path, "w") as f:
        f.write(f"data = {text}\n")
    return (f"{bytes_expr(case.data[:600])} + ... + {bytes_expr(case.data[-600:])} "
            f"({len(case.data)} bytes; the whole expression in {path})")


def make_pieces(rng: random.Random, n: int) -> tuple[list, list]:
    pieces, sleeps = [], []
    if rng.random() < 0.5:
        # Let the program start and wait in its first read.
        pieces.append(0)
        sleeps.append(round(rng.uniform(0.004, 0.012), 4))
    left = n
    style = rng.random()
    while left > 0:
        if style < 0.3:
            k = rng.randint(1, 64)
        elif style < 0.7:
            k = rng.randint(1, 700)
        elif style < 0.85:
            k = rng.choice([1, 2, 255, 256, 257, 511, 512, 4096, 65535, 65536, 65537])
        else:
            k = rng.randint(1, 70000)
        if len(pieces) > 300:
            k = left
        k = min(k, left)
        pieces.append(k)
        sleeps.append(round(rng.uniform(0.0002, 0.003), 4) if rng.random() < 0.15 else 0)
        left -= k
    return pieces, sleeps


def make_case(seed: int, index: int, native: bool, wine: bool) -> Case:
    rng = random.Random(f"{seed}:{index}")
    tags: set = set()
    args, plan = make_args(rng, tags)
    while wine and plan.operands:
        # The Windows build words its note on files named for cmd.exe.
        tags = set()
        args, plan = make_args(rng, tags)
    if wine:
        # The Windows build takes /? alone for help; the model knows only
        # the Linux build, where /? names a file: keep it out elsewhere.
        args = ["pairs.txt" if a == "/?" else a for a in args]
        if rng.random() < 0.05:
            args = ["/?"]
            plan = Plan(reads=False, plain=False)
            tags.add("args-slash-help")
    use_pty = native and rng.random() < 0.1
    data = make_input(rng, plan, tags, small=use_pty)
    pieces, sleeps = make_pieces(rng, len(data))
    fault = None
    if native and rng.random() < 0.3:
        kind = rng.choice(["write", "write", "read", "stdout-from", "reader-gone"])
        fault = {"kind": kind, "pick": rng.random(),
                 "errno": rng.choice(READ_ERRNOS if kind == "read" else WRITE_ERRNOS)}
        if kind == "stdout-from":
            fault["errno"] = rng.choice([errno.ENOSPC, errno.EIO, errno.EFBIG, errno.EPIPE])
        if plan.wide and fault["errno"] == errno.ECONNRESET:
            # A reset ends the input where it lands, and strace's reads go
            # on after it: a number cut there may span a range no run can
            # walk in the time a case has.
            fault["errno"] = errno.EIO
        tags.add("fault-" + kind)
    variant = None
    if plan.plain and plan.reads and rng.random() < 0.3:
        variant = spell(rng, rng.choice(["buffered", "line-buffered"]))
    return Case(seed, index, args, data, plan, pieces, sleeps, use_pty,
                rng.choice(["file", "pipe"]), fault, variant, tags)


# ---------------------------------------------------------------------------
# Traces.

CALL_RE = re.compile(r"^(read|write)\((\d+), (.*), (\d+)\)\s+= (-?\d+)(?: (E[A-Z0-9]+))?(.*)$")
LINE_RE = re.compile(r"^(?:(\d+)\s+)?(.*)$")


@dataclass
class Call:
    pid: int
    name: str
    fd: int
    asked: int
    ret: int
    err: Optional[str]
    injected: bool


def parse_trace(text: str) -> list[Call]:
    calls = []
    pending: dict[int, str] = {}
    for line in text.splitlines():
        m = LINE_RE.match(line)
        if not m:
            continue
        pid, rest = int(m.group(1) or 0), m.group(2)
        if rest.endswith("<unfinished ...>"):
            pending[pid] = rest[:-len("<unfinished ...>")].rstrip()
            continue
        rm = re.match(r"^<\.\.\. (\w+) resumed>\s*(.*)$", rest)
        if rm:
            head = pending.pop(pid, None)
            if head is None:
                continue
            rest = head + (" " if not head.endswith((",", "(")) else "") + rm.group(2)
            rest = rest.replace(",  ", ", ")
        cm = CALL_RE.match(rest)
        if not cm:
            continue
        calls.append(Call(pid, cm.group(1), int(cm.group(2)), int(cm.group(4)),
                          int(cm.group(5)), cm.group(6), "(INJECTED)" in cm.group(7)))
    return calls


# ---------------------------------------------------------------------------
# Runs.

@dataclass
class Run:
    how: str
    stdout: bytes = b""
    stderr: bytes = b""
    status: Optional[int] = None
    timed_out: bool = False
    calls: list = field(default_factory=list)   # main thread's, every fd
    others: list = field(default_factory=list)  # other threads' on fd 0/1/2
    note: str = ""

    def std_calls(self, name: str, fds: tuple) -> list[Call]:
        return [c for c in self.calls if c.name == name and c.fd in fds]


class Runner:
    def __init__(self, program: str, emulator: Optional[list], timeout: float, workdir: str):
        self.program = program
        self.emulator = emulator
        self.timeout = timeout
        self.workdir = workdir
        self.env = dict(os.environ, LC_ALL="C")
        self.env.pop("LANGUAGE", None)
        if emulator and any("wine" in os.path.basename(e) for e in emulator[:1]):
            self.env.setdefault("WINEDEBUG", "-all")
        self.current = None
        self.native = not emulator
        self.wine = bool(emulator) and "wine" in os.path.basename(emulator[0])
        self.serial = 0

    def path(self, stem: str) -> str:
        self.serial += 1
        return os.path.join(self.workdir, f"{stem}{self.serial}")

    def command(self, args: list, trace: Optional[str], strace_extra: list) -> list:
        if self.native:
            # Following threads costs much with a thousand of them; the main
            # thread alone reads and writes fd 0, 1 and 2.
            follow = [] if any(a.endswith("1024") for a in args) else ["-f"]
            cmd = ["strace"] + follow + ["-qq", "-e", "trace=read,write", "-e", "signal=none",
                   "-s", "0", "-o", trace] + strace_extra + [self.program]
        else:
            cmd = list(self.emulator) + [self.program]
        return cmd + list(args)

    def finish(self, run: Run, proc, trace: Optional[str]):
        if trace:
            try:
                with open(trace) as f:
                    calls = parse_trace(f.read())
            except FileNotFoundError:
                calls = []
            finally:
                try:
                    os.unlink(trace)
                except FileNotFoundError:
                    pass
            if calls:
                main = calls[0].pid
                run.calls = [c for c in calls if c.pid == main]
                run.others = [c for c in calls if c.pid != main and c.fd in (0, 1, 2)]

    def kill(self, proc):
        try:
            os.killpg(proc.pid, signal.SIGKILL)
        except (ProcessLookupError, PermissionError):
            pass

    # Wine's own words on a failed start (its server busy under load):
    # the program never ran, so the run is made again.
    WINE_FAILED = (b"wine client error", b"wine: ", b"ShellExecuteEx failed",
                   b"Application could not be started")

    def run(self, *given, **named) -> Run:
        run = self.run_once(*given, **named)
        for _ in range(2):
            if not (self.wine and any(w in run.stderr or w in run.stdout
                                      for w in self.WINE_FAILED)):
                break
            run = self.run_once(*given, **named)
        return run

    def run_once(self, how: str, args: list, data: bytes, stdin: str, merged: bool = False,
            pieces: Optional[list] = None, sleeps: Optional[list] = None,
            strace_extra: Optional[list] = None, stdout_file: bool = False,
            reader_gone: bool = False, traced: bool = True) -> Run:
        """One run with stdin a file or a pipe fed in pieces, and stdout and
        stderr on pipes (the same one when `merged`), on a regular file
        (`stdout_file`) or on a pipe whose reader has gone."""
        run = Run(how)
        trace = self.path("trace") if (self.native and traced) else None
        cmd = self.command(args, trace, strace_extra or []) if trace else (
            list(self.emulator or []) + [self.program] + list(args))
        closers = []
        feeder = None
        out_path = None
        try:
            if stdin == "file":
                in_path = self.path("in")
                with open(in_path, "wb") as f:
                    f.write(data)
                stdin_fd = os.open(in_path, os.O_RDONLY)
                os.unlink(in_path)
                closers.append(stdin_fd)
                write_end = None
            else:
                stdin_fd, write_end = os.pipe()
                closers.append(stdin_fd)
            if stdout_file:
                out_path = self.path("out")
                out_fd = os.open(out_path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
                err_path = self.path("err")
                err_fd = os.open(err_path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
                closers += [out_fd, err_fd]
                out_r = err_r = None
                if strace_extra is not None:
                    strace_extra[:] = [out_path if a == "@STDOUT@" else a for a in strace_extra]
                    cmd = self.command(args, trace, strace_extra) if trace else cmd
            elif reader_gone:
                out_r, out_fd = os.pipe()
                os.close(out_r)
                out_r = None
                err_r, err_fd = os.pipe()
                closers.append(out_fd)
                closers.append(err_fd)
            else:
                out_r, out_fd = os.pipe()
                closers.append(out_fd)
                if merged:
                    err_r, err_fd = None, out_fd
                else:
                    err_r, err_fd = os.pipe()
                    closers.append(err_fd)
            try:
                proc = subprocess.Popen(cmd, stdin=stdin_fd, stdout=out_fd, stderr=err_fd,
                                        env=self.env, cwd=self.workdir, start_new_session=True,
                                        close_fds=True)
            except OSError as exc:
                run.note = f"cannot start {cmd[0]}: {exc}"
                run.status = None
                return run
            self.current = proc
            for fd in closers:
                os.close(fd)
            closers = []
            if write_end is not None:
                feeder = threading.Thread(target=feed_pipe,
                                          args=(write_end, data, pieces or [len(data)],
                                                sleeps or [0]), daemon=True)
                feeder.start()
            deadline = time.monotonic() + self.timeout
            bufs = collect({"out": out_r, "err": err_r}, deadline)
            left = max(0.05, deadline - time.monotonic())
            try:
                proc.wait(timeout=left)
            except subprocess.TimeoutExpired:
                run.timed_out = True
                self.kill(proc)
                proc.wait()
            if bufs is None:
                run.timed_out = True
                self.kill(proc)
                proc.wait()
                bufs = {"out": b"", "err": b""}
            run.stdout, run.stderr = bufs["out"], bufs["err"]
            run.status = proc.returncode
            if stdout_file:
                with open(out_path, "rb") as f:
                    run.stdout = f.read()
                with open(err_path, "rb") as f:
                    run.stderr = f.read()
                os.unlink(out_path)
                os.unlink(err_path)
            # Nothing outlives its run: the group goes even when the main
            # process has ended.
            self.kill(proc)
        finally:
            for fd in closers:
                try:
                    os.close(fd)
                except OSError:
                    pass
            if feeder is not None:
                feeder.join(timeout=self.timeout)
        self.finish(run, proc, trace)
        return run

    def run_pty(self, args: list, data: bytes, expected: Optional[bytes]) -> Run:
        """A run on a pseudo-terminal in canonical mode, typed line by line
        and ended with Ctrl-D at a line start.  While it runs, what has come
        back must stay a start of `expected`; the first byte off ends it."""
        run = Run("terminal")
        trace = self.path("trace")
        cmd = self.command(args, trace, [])
        master, slave = pty.openpty()
        try:
            attrs = termios.tcgetattr(slave)
            iflag, oflag, cflag, lflag, ispeed, ospeed, cc = attrs
            iflag &= ~(termios.ICRNL | termios.INLCR | termios.IGNCR | termios.IXON
                       | termios.ISTRIP | termios.IXOFF)
            oflag |= termios.OPOST | termios.ONLCR
            lflag |= termios.ICANON
            lflag &= ~(termios.ECHO | termios.ECHONL | termios.ISIG | termios.IEXTEN)
            cc = list(cc)
            for name in ("VERASE", "VKILL", "VWERASE", "VREPRINT", "VLNEXT", "VINTR",
                         "VQUIT", "VSUSP", "VDISCARD", "VEOL", "VEOL2", "VSTART", "VSTOP"):
                if hasattr(termios, name):
                    cc[getattr(termios, name)] = 0
            cc[termios.VEOF] = 4
            termios.tcsetattr(slave, termios.TCSANOW,
                              [iflag, oflag, cflag, lflag, ispeed, ospeed, cc])
            proc = subprocess.Popen(cmd, stdin=slave, stdout=slave, stderr=slave, env=self.env,
                                    cwd=self.workdir, start_new_session=True, close_fds=True)
            self.current = proc
        except OSError as exc:
            os.close(master)
            os.close(slave)
            run.note = f"cannot start on a terminal: {exc}"
            return run
        os.close(slave)
        os.set_blocking(master, False)
        got = bytearray()
        deadline = time.monotonic() + self.timeout
        wrong = False
        gone = False

        def drain(wait: float) -> bool:
            """Read what comes within `wait` seconds of quiet; False once the
            terminal's other side has closed."""
            nonlocal wrong
            sel = selectors.DefaultSelector()
            sel.register(master, selectors.EVENT_READ)
            try:
                while True:
                    t = min(wait, deadline - time.monotonic())
                    if t <= 0 or not sel.select(t):
                        return True
                    try:
                        chunk = os.read(master, 65536)
                    except BlockingIOError:
                        continue
                    except OSError:
                        return False
                    if not chunk:
                        return False
                    got.extend(chunk)
                    if expected is not None and not expected.startswith(bytes(got)):
                        wrong = True
                        return True
            finally:
                sel.close()

        typed = tty_records(data)
        for n, rec in enumerate(typed):
            if wrong or gone or proc.poll() is not None or time.monotonic() > deadline:
                break
            pos = 0
            while pos < len(rec) and time.monotonic() < deadline:
                try:
                    pos += os.write(master, rec[pos:])
                except BlockingIOError:
                    if proc.poll() is not None:
                        break
                    time.sleep(0.002)
                except OSError:
                    break
            if not drain(0.02 if n == 0 else 0.004):
                gone = True
        while not wrong and not gone and time.monotonic() < deadline:
            if not drain(0.05):
                break
            if proc.poll() is not None:
                if not drain(0.01):
                    break
        if wrong or time.monotonic() >= deadline:
            self.kill(proc)
        try:
            proc.wait(timeout=max(0.05, deadline - time.monotonic()))
        except subprocess.TimeoutExpired:
            run.timed_out = True
            self.kill(proc)
            proc.wait()
        if time.monotonic() >= deadline and not wrong:
            run.timed_out = True
        self.kill(proc)
        os.close(master)
        run.stdout = bytes(got)
        run.status = proc.returncode
        if wrong:
            run.note = "stopped at the first byte off"
        self.finish(run, proc, trace)
        return run


def feed_pipe(fd: int, data: bytes, pieces: list, sleeps: list):
    """Write the input in the given pieces, sleeping after some, so that
    reads return short blocks; the end closes the pipe."""
    pos = 0
    try:
        for k, pause in zip(pieces, sleeps):
            view = memoryview(data)[pos:pos + k]
            while view:
                n = os.write(fd, view)
                view = view[n:]
            pos += k
            if pause:
                time.sleep(pause)
    except OSError:
        pass                                    # the program stopped reading
    finally:
        os.close(fd)


def collect(fds: dict, deadline: float) -> Optional[dict]:
    """Read the given pipes to their ends; None past the deadline."""
    out = {k: bytearray() for k in fds}
    sel = selectors.DefaultSelector()
    for k, fd in fds.items():
        if fd is not None:
            os.set_blocking(fd, False)
            sel.register(fd, selectors.EVENT_READ, k)
    try:
        while sel.get_map():
            t = deadline - time.monotonic()
            if t <= 0:
                return None
            for key, _ in sel.select(t):
                try:
                    chunk = os.read(key.fd, 65536)
                except BlockingIOError:
                    continue
                if chunk:
                    out[key.data].extend(chunk)
                else:
                    sel.unregister(key.fd)
                    os.close(key.fd)
    finally:
        for key in list(sel.get_map().values()):
            os.close(key.fd)
        sel.close()
    return {k: bytes(v) for k, v in out.items()}


def tty_records(data: bytes) -> list[bytes]:
    """What a user types for `data`: each line with its LF, a last line
    without one handed over by Ctrl-D, then Ctrl-D at a line start."""
    recs = []
    pos = 0
    while True:
        k = data.find(b"\n", pos)
        if k < 0:
            break
        recs.append(data[pos:k + 1])
        pos = k + 1
    if pos < len(data):
        recs.append(data[pos:] + b"\x04")
    recs.append(b"\x04")
    return recs


def tty_returned(data: bytes, asked: list) -> list:
    """The bytes each read of a canonical terminal returns, for reads of the
    given sizes: at most one typed line each, and 0 for Ctrl-D at a line
    start."""
    lines = []
    pos = 0
    while True:
        k = data.find(b"\n", pos)
        if k < 0:
            break
        lines.append(k + 1 - pos)
        pos = k + 1
    if pos < len(data):
        lines.append(len(data) - pos)
    lines.append(0)
    out = []
    i = 0
    left = lines[0]
    for a in asked:
        if i >= len(lines):
            break
        if lines[i] == 0:
            out.append(0)
            i += 1
            if i < len(lines):
                left = lines[i]
            continue
        r = min(a, left)
        out.append(r)
        left -= r
        if left == 0:
            i += 1
            if i < len(lines):
                left = lines[i]
    return out


def onlcr(b: bytes) -> bytes:
    return b.replace(b"\n", b"\r\n")


# ---------------------------------------------------------------------------
# Judging.

def status_text(s) -> str:
    if s is None:
        return "none"
    if s < 0:
        try:
            return f"{s} (killed by {signal.Signals(-s).name})"
        except ValueError:
            return str(s)
    return str(s)


def crlf_lines(b: bytes) -> bytes:
    """Text for people as the Windows build ends its lines: CR LF."""
    return re.sub(rb"(?<!\r)\n", b"\r\n", b)


class Judge:
    def __init__(self, case: Case, native: bool, wine: bool = False):
        self.case = case
        self.native = native
        self.wine = wine
        self.problems: list[str] = []
        self.runs = 0
        self.kinds: set = set()

    def fail(self, run_how: str, text: str):
        self.problems.append(f"  [{run_how}] {text}")

    def sane(self, run: Run) -> bool:
        self.runs += 1
        self.kinds.add(run.how.split(" ")[0])
        if run.note and run.status is None:
            self.fail(run.how, run.note)
            return False
        if run.timed_out:
            self.fail(run.how, f"no end within {RUN_TIMEOUT:g}s "
                      f"(stdout so far {short(run.stdout)}, stderr {short(run.stderr)})")
            return False
        if run.others:
            self.fail(run.how, "a thread other than the main one used fd 0, 1 or 2: "
                      + ", ".join(f"{c.name}({c.fd}, {c.asked})" for c in run.others[:5]))
        return True

    def same_as(self, run: Run, base: Run, what: str):
        """Two runs that must give the same bytes and status."""
        for name, g, w in (("stdout", run.stdout, base.stdout),
                           ("stderr", run.stderr, base.stderr)):
            d = diff_bytes(f"{name} against the {what}", g, w)
            if d:
                self.fail(run.how, d)
        if run.status != base.status:
            self.fail(run.how, f"status {status_text(run.status)}, "
                      f"the {what} gave {status_text(base.status)}")

    def against_model(self, run: Run, want, merged: bool = False, tty: bool = False,
                      reads: bool = True, writes: bool = True, fd1_only: bool = False):
        if tty:
            d = diff_bytes("terminal output", run.stdout,
                           onlcr(b"".join(b for _, b in want.writes)))
            if d:
                self.fail(run.how, d)
            if run.note:
                # Stopped at the first wrong byte: the rest is not there to
                # compare.
                if not d:
                    self.fail(run.how, "stopped for a wrong byte that the model's final "
                              "outcome does not show")
                return
        elif merged:
            d = diff_bytes("stdout+stderr (one pipe)", run.stdout,
                           b"".join(crlf_lines(b) if self.wine and fd == 2 else b
                                    for fd, b in want_written(want, run)))
            if d:
                self.fail(run.how, d)
        else:
            werr = crlf_lines(want.stderr) if self.wine else want.stderr
            for name, g, w in (("stdout", run.stdout, want.stdout),
                               ("stderr", run.stderr, werr)):
                d = diff_bytes(name, g, w)
                if d:
                    self.fail(run.how, d)
        if run.status != want.status:
            self.fail(run.how, f"status {status_text(run.status)}, "
                      f"the model says {status_text(want.status)}")
        if not self.native:
            return
        if writes:
            fds = (1,) if fd1_only else (1, 2)
            got = traced_writes(run, fds)
            exp = model_writes(want, fds)
            d = diff_list("writes (fd, size)", got, exp)
            if d:
                self.fail(run.how, d)
        if reads:
            got = [c.asked for c in run.std_calls("read", (0,))]
            d = diff_list("sizes asked by reads of fd 0", got, list(want.reads))
            if d:
                self.fail(run.how, d)


def traced_writes(run: Run, fds: tuple) -> list:
    """(fd, bytes written) of each traced write, 0 for a failed one: the
    model keeps what each call wrote, not what a failed one asked.  A
    write that takes only some of its bytes shows as its own line, as no run
    here gives one without a fault."""
    out = []
    for c in run.std_calls("write", fds):
        if c.ret >= 0 and c.ret != c.asked:
            out.append((c.fd, f"{c.ret} of {c.asked}"))
        else:
            out.append((c.fd, max(c.ret, 0)))
    return out


def model_writes(want, fds: tuple) -> list:
    return [(fd, len(b)) for fd, b in want.writes if fd in fds]


def want_written(want, run: Run) -> list:
    """The model's writes as one pipe holds them: all of each, as pipes
    take whole writes while their reader stays."""
    return list(want.writes)


# ---------------------------------------------------------------------------
# One case.

RUN_TIMEOUT = 5.0


def model_run(case: Case, **kw):
    """The model's outcome, or a string saying why there is none."""
    m = load_model()
    if m is None:
        return None
    try:
        return m.run(list(case.args), case.data, **kw)
    except model_too_wide() as exc:
        return f"too wide: {exc}"
    except ValueError as exc:
        return f"ValueError: {exc}"


def check_case(case: Case, runner: Runner) -> Judge:
    j = Judge(case, runner.native, runner.wine)
    m = load_model()
    native = runner.native
    if case.args == ["/?"] and runner.wine:
        run = runner.run("file", case.args, case.data, "file")
        if j.sane(run):
            help_run = Run("help", TEXTS["HELP_TEXT"] or b"", b"", 0)
            j.same_as(run, help_run, "--help text")
        return j

    # Through a regular file.
    base = runner.run("file", case.args, case.data, "file")
    if not j.sane(base):
        return j
    want_file = model_run(case, stdin="file") if m else None
    if isinstance(want_file, str):
        if want_file.startswith("too wide"):
            j.kinds.add("too-wide")
            j.problems.append(f"  [model] skipped: {want_file}")
            j.skipped = True
            return j
        j.fail("model", f"no outcome for the file run: {want_file}")
        want_file = None
    if want_file is not None:
        j.against_model(base, want_file)

    # Through a pipe fed in uneven pieces.
    piped = runner.run("pipe", case.args, case.data, "pipe", pieces=case.pieces,
                       sleeps=case.sleeps)
    if j.sane(piped):
        j.same_as(piped, base, "file run")
        if m and native:
            returned = [c.ret for c in piped.std_calls("read", (0,))]
            want = model_run(case, stdin="pipe", returned=returned)
            if isinstance(want, str):
                j.fail("pipe", f"the model refused the reads the pipe returned "
                       f"{returned[:12]}: {want}")
            elif want is not None:
                j.against_model(piped, want)
        elif want_file is not None:
            j.against_model(piped, want_file, reads=False, writes=False)

    # Standard output and standard error on one pipe.
    how = "one-pipe " + case.merged_stdin
    merged = runner.run(how, case.args, case.data, case.merged_stdin, merged=True,
                        pieces=case.pieces, sleeps=case.sleeps)
    if j.sane(merged):
        if merged.status != base.status:
            j.fail(how, f"status {status_text(merged.status)}, the file run gave "
                   f"{status_text(base.status)}")
        if want_file is not None:
            want = want_file
            if native and case.merged_stdin == "pipe":
                returned = [c.ret for c in merged.std_calls("read", (0,))]
                want = model_run(case, stdin="pipe", returned=returned)
            if isinstance(want, str):
                j.fail(how, f"the model refused the reads: {want}")
            elif want is not None:
                j.against_model(merged, want, merged=True)
        elif native:
            # Without the model the traced writes still say what the one
            # pipe must hold: the file run's bytes in the traced order.
            sizes = [(c.fd, c.asked) for c in merged.std_calls("write", (1, 2))]
            out, err = base.stdout, base.stderr
            build = bytearray()
            for fd, n in sizes:
                src = out if fd == 1 else err
                build += src[:n]
                if fd == 1:
                    out = out[n:]
                else:
                    err = err[n:]
            d = diff_bytes("stdout+stderr (one pipe) against the file run in traced order",
                           merged.stdout, bytes(build))
            if d:
                j.fail(how, d)
            d = diff_list("writes (fd, size) against the file run",
                          sizes, [(c.fd, c.asked) for c in base.std_calls("write", (1, 2))])
            if d:
                j.fail(how, d)

    # An option that changes how, never what.
    if case.variant:
        k = case.index % (len(case.args) + 1)
        vargs = list(case.args)
        while k > 0 and vargs[k - 1].startswith("--j") and "=" not in vargs[k - 1]:
            k -= 1
        vargs.insert(k, case.variant)
        var = runner.run("variant " + case.variant, vargs, case.data, "file", traced=False)
        if j.sane(var):
            j.same_as(var, base, f"run without {case.variant}")

    if native and case.pty:
        check_pty(case, runner, j, merged)
    if native and case.fault:
        check_fault(case, runner, j, base)
    return j


def predict_terminal(case: Case):
    """The model's outcome at a terminal before the run: each read of a
    canonical terminal returns at most one typed line, so the counts follow
    from the lines and the sizes asked, which the model gives."""
    asked = [256] * (2 * len(tty_records(case.data)) + 8)
    for _ in range(6):
        returned = tty_returned(case.data, asked)
        want = model_run(case, stdin="terminal", returned=returned)
        if isinstance(want, str):
            extra = re.search(r"lists (\d+) reads", want)
            if not extra:
                return None
            # The run stops reading early: drop the counts of reads it
            # does not make.
            returned = returned[:len(returned) - int(extra.group(1))]
            want = model_run(case, stdin="terminal", returned=returned)
            if isinstance(want, str) or want is None:
                return None
        if want is None:
            return None
        reads = list(want.reads)
        if tty_returned(case.data, reads)[:len(returned)] == returned:
            return want
        asked = reads + [reads[-1] if reads else 256] * (2 * len(tty_records(case.data)) + 8)
    return None


def check_pty(case: Case, runner: Runner, j: Judge, merged: Run):
    m = load_model()
    expected = None
    if m:
        want = predict_terminal(case)
        if want is not None:
            expected = onlcr(b"".join(b for _, b in want.writes))
    elif not case.plan.operands and merged.status is not None and not merged.timed_out:
        expected = onlcr(merged.stdout)
    run = runner.run_pty(case.args, case.data, expected)
    if not j.sane(run):
        return
    if m:
        returned = [c.ret for c in run.std_calls("read", (0,))]
        want = model_run(case, stdin="terminal", returned=returned)
        if isinstance(want, str):
            j.fail("terminal", f"the model refused the reads {returned[:12]}: {want}")
        elif want is not None:
            j.against_model(run, want, tty=True)
    elif expected is not None:
        d = diff_bytes("terminal output against the one-pipe run", run.stdout, expected)
        if d:
            j.fail("terminal", d)
        if run.status != merged.status:
            j.fail("terminal", f"status {status_text(run.status)}, the one-pipe run gave "
                   f"{status_text(merged.status)}")


def check_fault(case: Case, runner: Runner, j: Judge, base: Run):
    m = load_model()
    f = case.fault
    err = f["errno"]
    ename = errno.errorcode[err]
    kind = f["kind"]
    how = f"fault {kind} {ename}"
    faults = None
    if kind in ("write", "read"):
        # The K-th call of the name counts every descriptor, so pick one of
        # the program's own calls in the run without a fault and find, in the
        # trace of the run with it, which call the fault really hit.
        every = [c for c in base.calls if c.name == kind]
        own = [i for i, c in enumerate(every) if c.fd in ((0,) if kind == "read" else (1, 2))]
        if not own:
            return
        k = own[int(f["pick"] * len(own))] + 1
        if k > 65535:
            return
        run = runner.run(how + f" at call {k}", case.args, case.data, "file",
                         strace_extra=["-e", f"inject={kind}:error={ename}:when={k}"])
        if not j.sane(run):
            return
        hit = [(i, c) for i, c in enumerate(run.calls) if c.injected]
        if len(hit) != 1:
            j.fail(run.how, f"strace injected {len(hit)} faults, not one")
            return
        c = hit[0][1]
        if c.fd not in (0, 1, 2):
            return
        index = sum(1 for d in run.calls[:hit[0][0]] if d.name == kind and d.fd == c.fd)
        if m:
            faults = [m.Fault(call=kind, fd=c.fd, index=index, errno=err)]
        run.how = f"fault {kind}(fd {c.fd}, #{index}) {ename}"
        compare_fault(case, j, run, faults, fd1_only=False)
    elif kind == "stdout-from":
        # Stdout on a regular file; strace fails every write to that file
        # from its K-th on (-P keeps the other descriptors untouched).
        n1 = len(base.std_calls("write", (1,)))
        if n1 == 0:
            return
        k = int(f["pick"] * n1) + 1
        extra = ["-P", "@STDOUT@", "-e", f"inject=write:error={ename}:when={k}+"]
        run = runner.run(f"fault stdout writes #{k - 1}+ {ename}", case.args, case.data, "file",
                         strace_extra=extra, stdout_file=True)
        if not j.sane(run):
            return
        if m:
            faults = [m.Fault(call="write", fd=1, index=i, errno=err)
                      for i in range(k - 1, k - 1 + n1 + 64)]
        compare_fault(case, j, run, faults, fd1_only=True, reads=False)
    elif kind == "reader-gone":
        run = runner.run("reader-gone stdout", case.args, case.data, "file", reader_gone=True)
        if not j.sane(run):
            return
        if run.stdout:
            j.fail(run.how, "bytes came back from a pipe with no reader")
        n1 = len(base.std_calls("write", (1,)))
        if m:
            faults = [m.Fault(call="write", fd=1, index=i, errno=errno.EPIPE)
                      for i in range(n1 + 64)]
        compare_fault(case, j, run, faults, fd1_only=False, gone=True)


READ_STATUS = {errno.EBADF: 6, errno.EISDIR: 5, errno.EIO: 161}


def expect_without_model(case: Case, j: Judge, run: Run):
    """The exit statuses the manual gives for a failed read of standard
    input and a failed write of standard output."""
    hit = [c for c in run.calls if c.injected and c.fd in (0, 1)]
    if not hit:
        return
    c = hit[0]
    err = c.err or ""
    code = getattr(errno, err, 0)
    if code in (errno.EINTR, errno.EAGAIN):
        return                      # a call the program may try again
    if c.name == "read" and code != errno.ECONNRESET:
        want = READ_STATUS.get(code, code)
        if run.status != want:
            j.fail(run.how, f"status {status_text(run.status)} after a failed read "
                   f"({err}); the manual gives {want}")
    elif c.name == "write":
        # 101, or 1 for a help or version text, or 106 where the write
        # that failed was the report of a stop for error 106.
        if run.status not in (1, 101, 106):
            j.fail(run.how, f"status {status_text(run.status)} after a failed write of "
                   f"standard output; the manual gives 101 (1 for --help or --version)")


def compare_fault(case: Case, j: Judge, run: Run, faults, fd1_only: bool, reads: bool = True,
                  gone: bool = False):
    if faults is None:
        # Without the model, the statuses the manual gives still hold.
        expect_without_model(case, j, run)
        return
    want = model_run(case, stdin="file", faults=faults)
    if isinstance(want, str):
        j.fail(run.how, f"no model outcome: {want}")
        return
    if want is None:
        return
    if gone:
        d = diff_bytes("stderr", run.stderr, want.stderr)
        if d:
            j.fail(run.how, d)
        if run.status != want.status:
            j.fail(run.how, f"status {status_text(run.status)}, the model says "
                   f"{status_text(want.status)}")
        d = diff_list("writes (fd, size)", traced_writes(run, (1, 2)),
                      model_writes(want, (1, 2)))
        if d:
            j.fail(run.how, d)
        return
    j.against_model(run, want, reads=reads, fd1_only=fd1_only)


# ---------------------------------------------------------------------------
# Workers.

def worker(wid: int, jobs: int, seed: int, cases: Optional[int], only: Optional[int],
           deadline: float, program: str, emulator: Optional[list], results):
    current = {"runner": None}

    def stop(signum, frame):
        # The run going on is in a session of its own: end its group too.
        r = current["runner"]
        if r is not None and r.current is not None:
            r.kill(r.current)
        raise SystemExit(1)

    signal.signal(signal.SIGTERM, stop)
    # The driver's own process ends the workers on Ctrl-C; a handler, not
    # SIG_IGN, so that the programs started do not inherit an ignored SIGINT.
    signal.signal(signal.SIGINT, lambda signum, frame: None)
    workdir = tempfile.mkdtemp(prefix=f"cyclemax-drive-{wid}-")
    runner = Runner(program, emulator, RUN_TIMEOUT, workdir)
    current["runner"] = runner
    wine = bool(emulator) and "wine" in os.path.basename(emulator[0])
    load_model()
    try:
        index = only if only is not None else wid
        while True:
            if only is None:
                if cases is not None and index >= cases:
                    break
                if time.monotonic() >= deadline:
                    break
            t0 = time.monotonic()
            case = None
            try:
                case = make_case(seed, index, runner.native, wine)
                j = check_case(case, runner)
                report = "\n".join(j.problems)
                skipped = getattr(j, "skipped", False)
                ok = not j.problems or skipped
                runs, kinds = j.runs, j.kinds
            except Exception:
                ok, skipped, runs, kinds = False, False, 0, set()
                report = "  [driver] " + traceback.format_exc().replace("\n", "\n  ")
            desc = f"case {index} of seed {seed}" if case is None else case.describe()
            results.put((index, ok, skipped, desc if not ok else "",
                         report, sorted(case.tags) if case else [], sorted(kinds), runs,
                         time.monotonic() - t0))
            if only is not None:
                break
            index += jobs
    finally:
        shutil.rmtree(workdir, ignore_errors=True)
        results.put(None)


def signatures(report: str) -> list:
    """One line for each kind of difference in a case's report: the run's
    kind, what differed, and the start of the wanted line, digits dropped."""
    out = []
    lines = report.splitlines()
    for i, ln in enumerate(lines):
        m = re.match(r"^  \[([^\]]*)\] (.*)$", ln)
        if not m:
            continue
        how = re.sub(r"[#\d]+", "", m.group(1)).split(" ")[0]
        what = re.sub(r"\d+", "N", m.group(2))[:70]
        want = ""
        for nxt in lines[i + 1:i + 3]:
            if nxt.strip().startswith("want:"):
                want = " | want " + re.sub(r"\d+", "N", nxt.strip()[6:])[:50]
        out.append(f"[{how}] {what}{want}")
    return sorted(set(out))


def take_texts(program: str, emulator: Optional[list]) -> list:
    """Run --help and --version once, keep their texts for the model, and
    hold them to what the manual says of them."""
    problems = []
    env = dict(os.environ, LC_ALL="C", WINEDEBUG=os.environ.get("WINEDEBUG", "-all"))
    for arg, name in (("--help", "HELP_TEXT"), ("--version", "VERSION_TEXT")):
        try:
            p = subprocess.run(list(emulator or []) + [program, arg], stdin=subprocess.DEVNULL,
                               capture_output=True, timeout=60, env=env)
        except (OSError, subprocess.TimeoutExpired) as exc:
            problems.append(f"{arg}: {exc}")
            continue
        if p.returncode != 0 or p.stderr:
            problems.append(f"{arg}: status {p.returncode}, stderr {short(p.stderr)}")
        TEXTS[name] = p.stdout
        if arg == "--help":
            for opt in (b"--buffered", b"--line-buffered", b"--wide", b"--jobs", b"-h",
                        b"--help", b"--version"):
                if opt not in p.stdout:
                    problems.append(f"--help does not name {opt.decode()}")
        elif not p.stdout.startswith(b"cyclemax "):
            problems.append(f"--version does not begin with the name: {short(p.stdout)}")
        if not p.stdout.endswith(b"\n"):
            problems.append(f"{arg}: the text does not end its last line")
    return problems


def main(argv=None) -> int:
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0],
                                 formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--program", help=f"the program to run (default {DEFAULT_PROGRAM}, "
                    f"or {FALLBACK_PROGRAM} where that is missing)")
    ap.add_argument("--seconds", type=float, default=None,
                    help="run random cases for this long (default 60)")
    ap.add_argument("--cases", type=int, default=None, help="stop after this many cases (with --seconds, at whichever comes first)")
    ap.add_argument("--seed", type=int, default=None, help="replay this seed")
    ap.add_argument("--case", type=int, default=None, help="with --seed: only this case")
    ap.add_argument("--jobs", type=int, default=None,
                    help="cases side by side (default: the CPUs this process may use)")
    ap.add_argument("--emulator", default=None,
                    help='run the program under this command, e.g. "qemu-aarch64 -L '
                    '/usr/aarch64-linux-gnu" or "wine"; bytes and status only')
    ap.add_argument("--timeout", type=float, default=None,
                    help="bound on one run, seconds (default 30, or 60 under an emulator)")
    ap.add_argument("--show", action="store_true", help="with --seed and --case: print "
                    "the case and run nothing")
    ap.add_argument("--model", default=None,
                    help="the model to compare with (default: cyclemax_model.py beside this file)")
    ap.add_argument("--max-failures", type=int, default=50,
                    help="print at most this many failed cases in full")
    o = ap.parse_args(argv)

    global RUN_TIMEOUT, MODEL_PATH
    RUN_TIMEOUT = o.timeout if o.timeout is not None else (60.0 if o.emulator else 30.0)
    if o.model:
        MODEL_PATH = os.path.abspath(o.model)
    program = o.program
    if program is None:
        program = DEFAULT_PROGRAM if os.path.exists(DEFAULT_PROGRAM) else FALLBACK_PROGRAM
    if o.emulator is None:
        program = os.path.abspath(program)
    if not os.path.exists(program):
        print(f"drive.py: no program at {program}", file=sys.stderr)
        return 2
    manual = os.path.join(os.path.dirname(os.path.dirname(HERE)), "cyclemax.1.in")
    if o.program is None and os.path.exists(manual) \
            and os.path.getmtime(program) < os.path.getmtime(manual):
        print(f"drive.py: note: {program} is older than {manual}; it may be a stale build "
              f"(cmake --build the folder, or give --program {FALLBACK_PROGRAM})", file=sys.stderr)
    emulator = shlex.split(o.emulator) if o.emulator else None
    if emulator is None and not shutil.which("strace"):
        print("drive.py: strace is needed on Linux (apt-get install strace)", file=sys.stderr)
        return 2
    seed = o.seed if o.seed is not None else time.time_ns() % 10**12
    if o.case is not None and o.seed is None:
        print("drive.py: --case needs --seed", file=sys.stderr)
        return 2
    if o.show:
        if o.case is None:
            print("drive.py: --show needs --seed and --case", file=sys.stderr)
            return 2
        print(make_case(seed, o.case, emulator is None,
                        bool(emulator) and "wine" in emulator[0]).describe())
        return 0
    seconds = o.seconds
    if seconds is None and o.cases is None:
        seconds = 60.0
    jobs = o.jobs or len(os.sched_getaffinity(0))
    if o.case is not None:
        jobs = 1
    if o.cases is not None:
        jobs = max(1, min(jobs, o.cases))
    text_problems = take_texts(program, emulator)
    for p in text_problems:
        print(f"FAIL: {p}", flush=True)
    m = load_model()
    print(f"drive.py: seed {seed}; program {program}"
          + (f" under {o.emulator}" if emulator else " under strace")
          + f"; {jobs} jobs; model: " + (MODEL_PATH if m else
                                          f"none ({_model_error}), runs compared among themselves"),
          flush=True)

    start = time.monotonic()
    deadline = start + (seconds if seconds is not None else 10**9)
    ctx = multiprocessing.get_context("fork")
    results = ctx.Queue()
    procs = [ctx.Process(target=worker, args=(w, jobs, seed, o.cases, o.case, deadline,
                                              program, emulator, results), daemon=True)
             for w in range(jobs)]
    for p in procs:
        p.start()
    done = 0
    failed = 0
    skipped = 0
    runs = 0
    tags: dict = {}
    kinds: dict = {}
    slowest = 0.0
    total_time = 0.0
    live = len(procs)
    sigs: dict = {}
    try:
        while live:
            item = results.get()
            if item is None:
                live -= 1
                continue
            index, ok, skip, desc, report, ctags, ckinds, cruns, secs = item
            done += 1
            runs += cruns
            total_time += secs
            slowest = max(slowest, secs)
            for t in ctags:
                tags[t] = tags.get(t, 0) + 1
            for k in ckinds:
                kinds[k] = kinds.get(k, 0) + 1
            if skip:
                skipped += 1
            if not ok:
                failed += 1
                if failed <= o.max_failures:
                    print(f"\nFAIL (seed {seed})\n{desc}\n{report}", flush=True)
                for sig in signatures(report):
                    first = sigs.setdefault(sig, [0, index])
                    first[0] += 1
    except KeyboardInterrupt:
        for p in procs:
            p.terminate()
        print("drive.py: interrupted", file=sys.stderr)
    for p in procs:
        p.join(timeout=RUN_TIMEOUT + 5)
        if p.is_alive():
            p.terminate()
    elapsed = time.monotonic() - start
    kind_text = ", ".join(f"{k} {v}" for k, v in sorted(kinds.items()))
    print(f"\ndrive.py: input kinds seen: "
          + " ".join(f"{t}:{n}" for t, n in sorted(tags.items())))
    mean = (total_time / done * 1000) if done else 0
    print(f"drive.py: seed {seed}: {done} cases ({runs} runs: {kind_text}), "
          f"{failed} failed, {skipped} skipped as too wide for the model, "
          f"{elapsed:.1f} s, {mean:.0f} ms a case (slowest {slowest * 1000:.0f} ms)")
    if sigs:
        print(f"drive.py: the differences, by kind (count, first case):")
        for sig, (count, first) in sorted(sigs.items(), key=lambda kv: -kv[1][0])[:30]:
            print(f"  {count:5d}  case {first:<6d} {sig}")
    if text_problems:
        print(f"drive.py: the help or version text is not as the manual says "
              f"({len(text_problems)} problems above)")
    if done == 0:
        return 1
    return 1 if failed or text_problems else 0


if __name__ == "__main__":
    sys.exit(main())
