"""An executable model of cyclemax, written from its manual page and README.

run(args, data, stdin, returned, faults) says what the program writes, in
which system calls, what it reads and how it exits, for one run.

Left out: the help and version texts (the manual does not give them; set
HELP_TEXT and VERSION_TEXT to compare them), interrupts, the progress line
and the long-query warning of --wide (they depend on time), the thread
count of --jobs (it changes nothing that is written), writes that take
fewer bytes than they are given, and the Windows build.
"""

from __future__ import annotations

import errno as _errno
import os
import sys
from dataclasses import dataclass, field

PROGRAM = b"cyclemax"

# The manual does not give these texts; a caller that knows them may set
# them. Until then the model writes the placeholder and marks the outcome.
HELP_TEXT: bytes | None = None
VERSION_TEXT: bytes | None = None

# --wide ranges are walked number by number here; past this many numbers in
# one run the model gives up rather than take minutes.
WIDE_LIMIT = 400_000


@dataclass
class Fault:
    call: str      # "read" (of fd 0) or "write"
    fd: int        # 0 for read; 1 or 2 for write
    index: int     # 0-based: the index-th such call on that descriptor fails
    errno: int


@dataclass
class Outcome:
    stdout: bytes
    stderr: bytes
    status: int
    writes: list = field(default_factory=list)   # (fd, bytes written); a failed call wrote b""
    reads: list = field(default_factory=list)    # size asked by each read of fd 0, failed ones too
    text: str | None = None   # "help" or "version" when stdout is that text


class TooWide(Exception):
    """A --wide run asks for more numbers than the model walks."""


# ---------------------------------------------------------------- answers

_memo = {1: 1}


def cycle_length(n: int) -> int:
    """Terms from n down to the first 1, both counted."""
    path = []
    while n not in _memo:
        path.append(n)
        n = n // 2 if n % 2 == 0 else 3 * n + 1
    length = _memo[n]
    for m in reversed(path):
        length += 1
        if m < 1 << 24:          # keep the memo small
            _memo[m] = length
    return length


SMALL = 32767
_table = None     # cycle lengths of 1 to 32767, and range maxima over them


def _small_table():
    """A sparse table answers the default's ranges at once."""
    global _table
    if _table is None:
        rows = [[0] + [cycle_length(n) for n in range(1, SMALL + 1)]]
        step = 1
        while 2 * step <= SMALL + 1:
            prev = rows[-1]
            rows.append([max(prev[i], prev[i + step]) for i in range(len(prev) - step)])
            step *= 2
        _table = rows
    return _table


def largest_cycle(lo: int, hi: int, budget: list | None = None) -> int:
    """Largest cycle length from lo to hi; numbers below 1 add nothing, and
    a range with no positive number answers 1."""
    lo = max(lo, 1)
    if hi < lo:
        return 1
    if hi <= SMALL:
        rows = _small_table()
        k = (hi - lo + 1).bit_length() - 1
        return max(rows[k][lo], rows[k][hi - (1 << k) + 1])
    if budget is not None:
        budget[0] -= hi - lo + 1
        if budget[0] < 0:
            raise TooWide(f"range {lo} to {hi} is too wide for the model")
    return max(cycle_length(n) for n in range(lo, hi + 1))


# ---------------------------------------------------------------- quoting

def quote(text: bytes, cut: int = 40) -> bytes:
    """Quote text as the program names a token: printable ASCII as is
    except the quote and the backslash, other bytes as \\xNN, and a text
    longer than 40 bytes cut, with the cut marked after the quote."""
    out = bytearray(b"'")
    for c in text[:cut]:
        if 0x20 <= c <= 0x7E and c not in (0x27, 0x5C):
            out.append(c)
        else:
            out += b"\\x%02X" % c
    out += b"'"
    if len(text) > cut:
        out += b"..."
    return bytes(out)


_SHELL_SAFE = set(b"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789%+,-./:=@_")


def shell_word(name: bytes) -> bytes | None:
    """The file name as one shell word, or None when it cannot be typed
    plainly (empty, or bytes beyond printable ASCII)."""
    if not name or any(not 0x20 <= c <= 0x7E for c in name):
        return None
    if all(c in _SHELL_SAFE for c in name):
        return name
    return b"'" + name.replace(b"'", b"'\\''") + b"'"


# ---------------------------------------------------------------- the command line

_LONG = {  # name: takes a value
    "buffered": False, "line-buffered": False, "wide": False,
    "jobs": True, "help": False, "version": False,
}


def edit_distance(a: str, b: str) -> int:
    prev = list(range(len(b) + 1))
    for i, ca in enumerate(a, 1):
        cur = [i]
        for j, cb in enumerate(b, 1):
            cur.append(min(prev[j] + 1, cur[j - 1] + 1, prev[j - 1] + (ca != cb)))
        prev = cur
    return prev[-1]


def suggestion(name: str) -> str | None:
    """The known option nearest the name given, within two edits; ties go
    to the first in alphabetical order."""
    best = None
    for opt in sorted(_LONG):
        d = edit_distance(name, opt)
        if d <= 2 and (best is None or d < best[0]):
            best = (d, opt)
    return best[1] if best else None


@dataclass
class Options:
    buffered: bool = False
    line_buffered: bool = False
    wide: bool = False
    jobs: int | None = None
    first_text: str | None = None      # "help" or "version", the first given
    operands: list = field(default_factory=list)


class Refusal(Exception):
    def __init__(self, lines):
        self.lines = lines


def _jobs_count(value: bytes) -> int:
    if value and all(0x30 <= c <= 0x39 for c in value) and 1 <= int(value) <= 1024:
        return int(value)
    raise Refusal([b"invalid number of jobs: " + quote(value) + b" (give 1 to 1024)"])


def parse_args(args: list[bytes]) -> Options:
    """Options anywhere up to "--", long ones cut short while unambiguous;
    the first bad one refuses the line."""
    o = Options()
    i = 0
    only_operands = False
    while i < len(args):
        arg = args[i]
        i += 1
        if only_operands or arg == b"-" or not arg.startswith(b"-"):
            o.operands.append(arg)
            continue
        if arg == b"--":
            only_operands = True
            continue
        if arg.startswith(b"--"):
            body = arg[2:]
            name_b, eq, value = body.partition(b"=")
            name = name_b.decode("latin-1")
            if name in _LONG:
                full = name
            else:
                starts = [opt for opt in _LONG if name and opt.startswith(name)]
                full = starts[0] if len(starts) == 1 else None
            if full is None:
                lines = [b"unrecognized option '" + arg + b"'"]
                near = suggestion(name)
                if near:
                    lines.append(b"did you mean '--" + near.encode() + b"'?")
                raise Refusal(lines)
            if _LONG[full]:
                if not eq:
                    if i >= len(args):
                        raise Refusal([b"option '--" + full.encode() + b"' requires an argument"])
                    value = args[i]
                    i += 1
                o.jobs = _jobs_count(value)
            elif eq:
                raise Refusal([b"option '--" + full.encode() + b"' doesn't allow an argument"])
            elif full == "buffered":
                o.buffered = True
            elif full == "line-buffered":
                o.line_buffered = True
            elif full == "wide":
                o.wide = True
            elif o.first_text is None:
                o.first_text = full
            continue
        for c in arg[1:]:          # a cluster of short options: only -h
            if c == ord("h"):
                o.first_text = o.first_text or "help"
            else:
                raise Refusal([b"invalid option -- '" + bytes([c]) + b"'"])
    if o.jobs is not None and not o.wide:
        raise Refusal([b"option '--jobs' works only with --wide"])
    return o


def operand_note(names: list[bytes]) -> bytes:
    """The line that tells the named files are not read."""
    q = [quote(n) for n in names]
    if len(q) == 1:
        listed = q[0] + b" is"
    elif len(q) <= 3:
        listed = b", ".join(q[:-1]) + b" and " + q[-1] + b" are"
    else:
        listed = b", ".join(q[:3]) + b" and %d more are" % (len(q) - 3)
    line = listed + b" not read: pairs come from standard input"
    word = shell_word(names[0])
    if word is not None:
        line += b" (cyclemax < " + word + b")"
    return line


# ---------------------------------------------------------------- system calls

class _Stop(Exception):
    """Ends the run at once with this status."""
    def __init__(self, status):
        self.status = status


class _ReadFailed(Exception):
    def __init__(self, err):
        self.err = err


class _WriteFailed(Exception):
    def __init__(self, err):
        self.err = err


_RETRIED = (_errno.EINTR, _errno.EAGAIN)


class System:
    """The descriptors as the program sees them: what each read returns and
    which calls fail."""

    def __init__(self, data: bytes, stdin: str, returned, faults):
        if stdin not in ("file", "pipe", "terminal"):
            raise ValueError(f"unknown kind of standard input: {stdin!r}")
        if stdin != "file" and returned is None:
            raise ValueError("a pipe or a terminal needs the counts its reads returned")
        self.data, self.kind = data, stdin
        self.returned = list(returned) if returned is not None else None
        self.ri = 0
        self.offset = 0
        self.faults = {(f.call, f.fd, f.index): f.errno for f in faults}
        self.calls = {}
        self.reads = []
        self.writes = []
        self.ended = False      # a pipe said its end

    def _fault(self, call, fd):
        n = self.calls.get((call, fd), 0)
        self.calls[(call, fd)] = n + 1
        return self.faults.get((call, fd, n))

    def read(self, size: int) -> bytes:
        """One read of fd 0; EINTR and EAGAIN are tried again, as the
        program does."""
        while True:
            self.reads.append(size)
            err = self._fault("read", 0)
            if err is not None:
                if self.returned is not None and self.ri < len(self.returned) and self.returned[self.ri] < 0:
                    self.ri += 1          # the caller listed the failed call too
                if err in _RETRIED:
                    continue
                raise _ReadFailed(err)
            break
        if self.returned is None:
            n = min(size, len(self.data) - self.offset)
        else:
            if self.ri >= len(self.returned):
                raise ValueError(f"read {len(self.reads)} of fd 0 has no count in 'returned'")
            n = self.returned[self.ri]
            self.ri += 1
            if n > size:
                raise ValueError(f"a read of {size} bytes cannot return {n}")
            if n > len(self.data) - self.offset:
                raise ValueError("'returned' gives more bytes than the input holds")
            if n == 0 and self.offset < len(self.data) and self.kind == "pipe":
                raise ValueError("a read returned 0 with input left over")
            if n > 0 and self.ended:
                raise ValueError("a pipe gave bytes after its end")
            if n == 0 and self.kind == "pipe":
                self.ended = True
        chunk = self.data[self.offset:self.offset + n]
        self.offset += n
        return chunk

    def write(self, fd: int, b: bytes):
        """One write; raises _WriteFailed with the errno of a failed call."""
        while True:
            err = self._fault("write", fd)
            if err is None:
                self.writes.append((fd, b))
                return
            self.writes.append((fd, b""))
            if err not in _RETRIED:
                raise _WriteFailed(err)

    def check_done(self):
        if self.returned is not None and self.ri < len(self.returned):
            raise ValueError(f"'returned' lists {len(self.returned) - self.ri} reads the program does not make")


# ---------------------------------------------------------------- input

WS = b" \t\n\r"
CTRL_Z = 0x1A
EOF_TEST = 0x00401010
READ_PAIR = 0x00401020
WRITE_PAIR = 0x00401030
WRITE_ANSWER = 0x00401040
RETURN_POINT = 0x00401100


class Input:
    """Standard input read in refills, with lines and columns counted.

    From a file or a pipe (no option) a refill fills a 256-byte block,
    reading until it is full or a read gives nothing. With --line-buffered
    or --buffered each refill is one read (256 bytes or 64 KiB), and the
    input ends where a 256-byte block would have ended it: an empty read
    that leaves such a block part filled is made once more. A terminal
    gives one read per refill and is not read after its end. Away from a
    terminal the end is not remembered: each look past the end reads
    again, and a connection reset by its peer reads as an end.
    """

    def __init__(self, system: System, size: int, blocks: bool, terminal: bool):
        self.sys, self.size, self.blocks, self.terminal = system, size, blocks, terminal
        self.buf = b""
        self.pos = 0
        self.gathering = 0       # bytes of a 256-byte block the single reads have filled
        self.at_end = False      # a terminal has ended
        self.where = EOF_TEST    # the address a failed read is reported at
        self.line, self.col = 1, 1
        self.after_cr = False
        self.ended_line = False  # the last byte taken ended a line
        self.taken = 0           # bytes taken so far
        self.failure = None      # (status, reason) of the first failed read
        self.failed_now = False  # the last refill ended at a failed read

    def _read(self, size):
        """A failed read ends the refill; the bytes it had still end the
        token or line being read, and the run stops when that is done."""
        try:
            return self.sys.read(size)
        except _ReadFailed as e:
            if e.err == _errno.ECONNRESET and not self.terminal:
                return b""
            if self.failure is None:
                self.failure = (read_status(e.err), b"standard input: " + os.strerror(e.err).encode())
            self.failed_now = True
            return b""

    def check(self):
        """The stop for a failed read, placed where it is found."""
        if self.failure:
            number, reason = self.failure
            raise _Failure(number, self.where, reason, write_err=None)

    def _refill(self) -> bool:
        """A new block or read; False at the end of the input."""
        self.failed_now = False
        if self.terminal:
            if self.at_end:
                return False
            chunk = self._read(self.size)
            if not chunk and not self.failed_now:
                self.at_end = True
        elif self.blocks:
            chunk = b""
            while len(chunk) < 256:
                got = self._read(256 - len(chunk))
                if not got:
                    break
                chunk += got
        else:
            chunk = self._read(self.size)
            if not chunk and self.gathering and not self.failed_now:
                self.gathering = 0
                chunk = self._read(self.size)
            self.gathering = (self.gathering + len(chunk)) % 256
        self.buf, self.pos = chunk, 0
        return bool(chunk)

    def peek(self):
        """The next byte, or None at the end of the input."""
        if self.pos < len(self.buf):
            return self.buf[self.pos]
        if not self._refill():
            return None
        return self.buf[self.pos]

    def take(self):
        c = self.buf[self.pos]
        self.pos += 1
        self.taken += 1
        # a line ends at LF, at CR, or at CR LF together
        if c == 0x0D:
            self.line += 1
            self.col = 1
            self.after_cr = True
            self.ended_line = True
        elif c == 0x0A:
            if not self.after_cr:
                self.line += 1
                self.col = 1
            self.after_cr = False
            self.ended_line = True
        else:
            self.col += 1
            self.after_cr = False
            self.ended_line = False
        return c

    def last_line(self) -> int:
        """The last line of the input: an input that ends with a line end
        has no empty line after it."""
        return self.line - 1 if self.ended_line else self.line


def read_status(err: int) -> int:
    """The exit status of a failed read: the system's number, but for the
    ones the manual names."""
    return {_errno.EBADF: 6, _errno.EISDIR: 5, _errno.EACCES: 5, _errno.EPERM: 5, _errno.EIO: 161,
            _errno.ENOSPC: 39}.get(err, err)


# ---------------------------------------------------------------- tokens and numbers

@dataclass
class Token:
    text: bytes
    line: int
    col: int
    first: bool     # it begins at the first byte of the input
    split: bool     # it was cut after 255 characters


@dataclass
class Missing:
    after_space: bool   # whitespace came before the end


def read_token(inp: Input):
    """Skip whitespace, then take up to 255 bytes that are not whitespace;
    after a failed read, none."""
    if inp.failure:
        return Missing(False)
    skipped = False
    while True:
        c = inp.peek()
        if c is None:
            return Missing(skipped)
        if c not in WS:
            break
        inp.take()
        skipped = True
    line, col, first = inp.line, inp.col, inp.taken == 0
    text = bytearray()
    while len(text) < 255:
        c = inp.peek()
        if c is None or c in WS:
            break
        text.append(inp.take())
    split = False
    if len(text) == 255:
        c = inp.peek()
        split = c is not None and c not in WS
    return Token(bytes(text), line, col, first, split)


class NotANumber(Exception):
    pass


class OutOfRange(Exception):
    pass


def token_value(text: bytes, bits: int) -> int:
    """The value of a token: decimal within the signed range, or after
    $, % or & any pattern of that many bits; a sign may come first."""
    s = text
    negative = False
    if s[:1] in (b"+", b"-"):
        negative = s[:1] == b"-"
        s = s[1:]
    base = {b"$": 16, b"%": 2, b"&": 8}.get(s[:1])
    if base:
        s = s[1:]
    digits = "0123456789abcdefABCDEF"[: {None: 10, 16: 22, 2: 2, 8: 8}[base]]
    if not s or any(chr(c) not in digits for c in s):
        raise NotANumber
    value = int(s.decode(), base or 10)
    if base:
        if value >= 1 << bits:
            raise OutOfRange
        if value >= 1 << (bits - 1):
            value -= 1 << bits
        if negative:
            value = wrap(-value, bits)
        return value
    if negative:
        value = -value
    if not -(1 << (bits - 1)) <= value < 1 << (bits - 1):
        raise OutOfRange
    return value


def wrap(value: int, bits: int) -> int:
    half = 1 << (bits - 1)
    return (value + half) % (1 << bits) - half


def bom_message(text: bytes) -> bytes | None:
    if text.startswith(b"\xEF\xBB\xBF"):
        return b"the input begins with a UTF-8 byte-order mark; save it without one (as plain UTF-8 or ANSI)"
    if text.startswith((b"\xFF\xFE", b"\xFE\xFF")):
        return b"the input is UTF-16 text (it begins with a byte-order mark); save it as plain UTF-8 or ANSI"
    return None


# ---------------------------------------------------------------- warnings

# The kinds in the order their first warnings and their counts are told.
SPLIT, HELD, MISSING, DROPPED, BELOW = range(5)
_COUNT_WORDS = {
    SPLIT: (b"long token was split", b"long tokens were split"),
    HELD: (b"number was held in 16 bits", b"numbers were held in 16 bits"),
    DROPPED: (b"line had text dropped", b"lines had text dropped"),
    BELOW: (b"range reached below 1", b"ranges reached below 1"),
}


class Warnings:
    """The first warning of each kind is told; later ones are counted."""

    def __init__(self):
        self.seen = set()
        self.pending = []          # (kind, lines) noted, not yet told
        self.count = {}
        self.last = {}

    def note(self, kind, line, lines):
        if kind in self.seen:
            self.count[kind] = self.count.get(kind, 0) + 1
            self.last[kind] = line
        else:
            self.seen.add(kind)
            self.pending.append((kind, lines))

    def take_pending(self):
        """The noted first warnings, in the order of their kinds."""
        out = [ln for _, lines in sorted(self.pending, key=lambda p: p[0]) for ln in lines]
        self.pending = []
        return out

    def count_lines(self):
        out = []
        for kind in (SPLIT, HELD, DROPPED, BELOW):
            n = self.count.get(kind, 0)
            if n:
                one, many = _COUNT_WORDS[kind]
                if n == 1:
                    out.append(b"warning: 1 more " + one + b", at line %d" % self.last[kind])
                else:
                    out.append(b"warning: %d more " % n + many + b", the last at line %d" % self.last[kind])
        return out


# ---------------------------------------------------------------- output

class _Failure(Exception):
    """A stop for an error: its number, where, and the line that says why."""
    def __init__(self, number, address, reason, write_err):
        self.number, self.address, self.reason, self.write_err = number, address, reason, write_err


class Output:
    """Standard output, one write a piece or (--buffered) in 64 KiB blocks,
    and standard error, one write a line."""

    def __init__(self, system: System, blocks: bool):
        self.sys, self.blocks = system, blocks
        self.block = bytearray()
        self.block_began = WRITE_PAIR     # the kind of piece at the block's start
        self.err_broken = False           # a write on standard error failed

    def piece(self, data: bytes, address: int):
        if not self.blocks:
            self._write_out(data, address)
            return
        for c in data:
            if not self.block:
                self.block_began = address
            self.block.append(c)
            if len(self.block) == 65536:
                self.flush()

    def _write_out(self, data, address):
        try:
            self.sys.write(1, data)
        except _WriteFailed as e:
            raise _Failure(101, address, b"standard output: " + os.strerror(e.err).encode(), e.err)

    def flush(self):
        if self.block:
            data, self.block = bytes(self.block), bytearray()
            self._write_out(data, self.block_began)

    def line(self, text: bytes, named: bool = True):
        """A line on standard error, after the program's name; after a
        failed one, the program still makes the call, with no bytes."""
        data = b"" if self.err_broken else (PROGRAM + b": " if named else b"") + text + b"\n"
        try:
            self.sys.write(2, data)
        except _WriteFailed:
            self.err_broken = True

    @staticmethod
    def report_lines(number, address):
        return [b"Runtime error %d at 0x%08X\r\n" % (number, address),
                b"  0x%08X\r\n" % address, b"  0x%08X\r\n" % RETURN_POINT, b"\r\n"]

    def report(self, number, address) -> bool:
        """The four-line report on standard output; False when standard
        output would not take it, and _Stop when its reader has gone."""
        try:
            for ln in self.report_lines(number, address):
                self.sys.write(1, ln)
            return True
        except _WriteFailed as e:
            if e.err == _errno.EPIPE:
                raise _Stop(number)
        return False

    def report_on_error(self, number, address):
        """The report on standard error; after a failed line there, it
        makes no more calls."""
        for ln in self.report_lines(number, address):
            if self.err_broken:
                return
            try:
                self.sys.write(2, ln)
            except _WriteFailed:
                self.err_broken = True


# ---------------------------------------------------------------- a run

class Run:
    def __init__(self, o: Options, system: System, stdin: str, out: Output):
        self.o, self.sys = o, system
        terminal = stdin == "terminal"
        size = 65536 if o.buffered else 256
        blocks = not (o.buffered or o.line_buffered or terminal)
        self.inp = Input(system, size, blocks, terminal)
        self.out = out
        out.blocks = o.buffered and not o.line_buffered
        self.warn = Warnings()
        self.bits = 64 if o.wide else 32
        self.budget = [WIDE_LIMIT] if o.wide else None

    def tell_pending(self):
        """The first warnings of a pair, before its echo; a waiting block
        goes out before any line on standard error."""
        if self.warn.pending:
            self.out.flush()
            for ln in self.warn.take_pending():
                self.out.line(ln)

    def number(self, tok: Token):
        """The value of a token as written, and as held."""
        try:
            written = token_value(tok.text, self.bits)
        except (NotANumber, OutOfRange) as e:
            place = b"standard input:%d:%d: " % (tok.line, tok.col)
            bom = bom_message(tok.text) if tok.first else None
            if bom:
                why = bom
            elif isinstance(e, OutOfRange):
                why = quote(tok.text) + b" is out of range"
                if not self.o.wide:
                    why += b"; --wide takes numbers up to 64 bits"
            else:
                why = quote(tok.text) + b" is not a number"
            raise _Failure(106, READ_PAIR, place + why, None)
        # a cut token is warned of once it has proved a number
        if tok.split:
            self.warn.note(SPLIT, tok.line, [
                b"stdin:%d:%d: warning: a token over 255 characters is split in two" % (tok.line, tok.col)])
        if self.o.wide:
            return written, written
        held = wrap(written, 16)
        if held != written:
            self.warn.note(HELD, tok.line, [
                b"stdin:%d:%d: warning: " % (tok.line, tok.col) + quote(tok.text) + b" is %d in 16 bits" % held,
                b"note: --wide takes numbers up to 64 bits"])
        return written, held

    def take_token(self):
        """A token; when a read failed while it was read, a number in it
        is still taken, with its warning, before the run stops."""
        tok = read_token(self.inp)
        if self.inp.failure:
            if isinstance(tok, Token):
                try:
                    self.number(tok)
                except _Failure:
                    pass
            self.inp.check()
        return tok

    def drop_rest_of_line(self):
        """Discard what follows the pair up to its line end, warning of it
        unless it is only spaces and tabs."""
        inp = self.inp
        if inp.failure:
            return
        text = bytearray()
        start = None
        try:
            while True:
                c = inp.peek()
                if c is None:
                    break
                if c in b"\n\r":
                    inp.take()
                    if c == 0x0D and inp.peek() == 0x0A:
                        inp.take()
                    break
                if start is None and c not in b" \t":
                    start = (inp.line, inp.col)
                inp.take()
                if start is not None:
                    text.append(c)
        finally:
            text = bytes(text).rstrip(b" \t")
            if start is not None:
                self.warn.note(DROPPED, start[0], [
                    b"stdin:%d:%d: warning: " % start + quote(text) + b" dropped past the pair"])

    def pair(self):
        """Read one pair, tell its warnings, write its echo and answer."""
        inp = self.inp
        inp.where = READ_PAIR
        first = self.take_token()
        a_missing = isinstance(first, Missing)
        if a_missing:
            a_written = a_held = 0
        else:
            a_written, a_held = self.number(first)
        # Whitespace that ran into the end ended the input before the pair,
        # whatever the next read of a growing file brings.
        if a_missing:
            ended_at = inp.last_line()
            if not inp.failure and inp.peek() is not None and not inp.failure:
                raise _Failure(106, READ_PAIR, b"standard input:%d: the input ends with a blank "
                               b"line, where a pair should begin" % ended_at, None)
            inp.check()
            second = Missing(False)
        else:
            second = self.take_token()
        if isinstance(second, Missing):
            if a_missing:
                raise _Failure(106, READ_PAIR, b"standard input:%d: the input ends with a blank line, "
                               b"where a pair should begin" % inp.last_line(), None)
            if not second.after_space:
                raise _Failure(106, READ_PAIR, b"standard input:%d: the input ends where a number "
                               b"should follow" % inp.last_line(), None)
            b_line = inp.last_line()
            self.warn.note(MISSING, b_line, [
                b"stdin:%d: warning: the second number is missing; 0 is taken" % b_line])
            b_written = b_held = 0
            b_missing = True
        else:
            b_line = second.line
            b_written, b_held = self.number(second)
            b_missing = False
        self.drop_rest_of_line()
        inp.check()
        lo, hi = min(a_held, b_held), max(a_held, b_held)
        if a_written < 1 or (b_written < 1 and not b_missing):
            self.warn.note(BELOW, b_line, [
                b"stdin:%d: warning: numbers below 1 in %d to %d add nothing" % (b_line, lo, hi)])
        self.tell_pending()
        self.out.piece(b"%d %d" % (a_held, b_held), WRITE_PAIR)
        if self.o.wide and not (1 <= lo and hi <= 32767):
            answer = largest_cycle(lo, hi, self.budget)
        else:
            answer = largest_cycle(lo, hi)
        self.out.piece(b" %d\r\n" % answer, WRITE_ANSWER)

    def more(self) -> bool:
        """The test for more input: the end, or a Ctrl-Z where a pair would begin."""
        self.inp.where = EOF_TEST
        c = self.inp.peek()
        if c is None or c == CTRL_Z:
            self.inp.check()
            return False
        return True

    def go(self) -> int:
        try:
            while self.more():
                self.pair()
            self.out.flush()
        except _Failure as f:
            return self.stop(f)
        for ln in self.warn.count_lines():
            self.out.line(ln)
        return 0

    def stop(self, f: _Failure) -> int:
        """After an error: the block, the report, the warnings noted but not
        told, the counts, and the line that says why."""
        try:
            try:
                self.out.flush()
            except _Failure as g:
                f = g         # the block would have failed first without --buffered
            reported = self.out.report(f.number, f.address)
            self.out.err_broken = False      # the lines of the stop are whole again
            for ln in self.warn.take_pending():
                self.out.line(ln)
            if not reported:
                # After the warnings, as they belong to what came before the stop.
                self.out.report_on_error(f.number, f.address)
            for ln in self.warn.count_lines() + [f.reason]:
                self.out.line(ln)
        except _Stop:
            pass
        return f.number


# ---------------------------------------------------------------- entry

def run(args: list[str], data: bytes, stdin: str = "file",
        returned: list[int] | None = None, faults=()) -> Outcome:
    system = System(data, stdin, returned, faults)
    out = Output(system, False)
    bargs = [os.fsencode(a) for a in args]
    text = None
    try:
        o = parse_args(bargs)
    except Refusal as r:
        for ln in r.lines:
            out.line(ln)
        out.line(b"Try 'cyclemax --help' for more information.", named=False)
        status = 2
    else:
        if o.first_text:
            text = o.first_text
            body = HELP_TEXT if text == "help" else VERSION_TEXT
            body = body if body is not None else b"<" + text.encode() + b" text>\n"
            try:
                system.write(1, body)
                status = 0
            except _WriteFailed as e:
                if e.err != _errno.EPIPE:
                    out.line(b"standard output: " + os.strerror(e.err).encode())
                status = 1
        else:
            names = [n for n in o.operands if n != b"-"]
            if names:
                out.line(operand_note(names))
            if names and stdin == "terminal":
                status = 2
            else:
                status = Run(o, system, stdin, out).go()
    system.check_done()
    stdout = b"".join(b for fd, b in system.writes if fd == 1)
    stderr = b"".join(b for fd, b in system.writes if fd == 2)
    return Outcome(stdout, stderr, status, system.writes, system.reads, text)


if __name__ == "__main__":
    # cyclemax_model.py [args...] < input : the outcome of a run on a file.
    res = run(sys.argv[1:], sys.stdin.buffer.read())
    print("status:", res.status)
    print("stdout:", res.stdout)
    print("stderr:", res.stderr.decode("latin-1"), end="")
    print("reads:", res.reads)
    for fd, b in res.writes:
        print(f"  write {fd}: {b!r}")
