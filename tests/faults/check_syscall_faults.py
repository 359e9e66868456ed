#!/usr/bin/env python3
"""Fails the program's real system calls, one at a time, in real runs.

  check_syscall_faults.py PROGRAM [INPUT-FILE...]

Each read of standard input and each write of standard output and of
standard error is failed once, in turn, with EIO, ENOSPC, ENOTCONN and
EOVERFLOW (the last two with long texts of the system's), EINTR and EAGAIN
(strace's fault injection; after EAGAIN, the wait for the descriptor is cut
short by a signal once too), through a file and through a pipe, on the
inputs given (by default a few of its own) and for --help and --version.
Each run's bytes on both streams and its status are what the model of the
program (tests/model) gives for the same fault. A write that takes nothing
and sets no error, which the model leaves out, is held to the rules:
the bytes before it intact, the stop with 101 and "short write" (1 for a
text asked for), a report that took nothing leaving its status alone.
Standard error fails once too, on its first write: the run goes on as
without the fault, and its stop still tells what its statement noted.
Then the faults that only unusual descriptors give, for real: poll failing
once the open-file limit is 0, EPERM from a sealed memory file, EIO from a
terminal whose other side has closed, and EACCES (injected: no descriptor
this test can make refuses a read or write with it).
"""

import concurrent.futures
import errno
import fcntl
import os
import pty
import random
import re
import resource
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "model"))
import cyclemax_model as model  # noqa: E402

TIME_BOUND = 60  # seconds; a run takes milliseconds
# Runs side by side: each mostly waits on strace.
WORKERS = 4
REPORT = re.compile(rb"Runtime error (\d+) at 0x([0-9A-F]{8})\r\n  0x\2\r\n  0x00401100\r\n\r\n")
# A write that takes no byte and sets no error.
NOTHING_TAKEN = "nothing taken"
program = ""
failures = []


def fail(what):
    failures.append(what)
    print("FAILED: " + what, file=sys.stderr)


def default_inputs():
    rng = random.Random(30)
    ends = ["\n", "\r\n", "\r", " ", "\t"]
    pairs = "".join("%d %d%s" % (rng.randint(-40, 40000), rng.randint(1, 40000), rng.choice(ends))
                    for _ in range(24))
    return {
        # Several blocks of input, an answer line per pair.
        "answers": pairs.encode() + b"1 10\n",
        # Answers, then a token that is not a number: a report and a note.
        "stops": b"1 10\n100 200\r\n" + pairs[:120].encode() + b"\n 7 $1G 5\n",
        # A last pair with one number.
        "short": b"27 27\n" + pairs[:80].encode() + b" 4\n\n",
    }


# Warnings and their counts tell of the input, whatever the calls do; the
# rules here are those of the stop, so they are set aside.
WARNING = re.compile(rb"^cyclemax: ((stdin:\d+(:\d+)?: )?warning|note): .*\n", re.M)


class Run:
    def __init__(self, status, out, err, trace):
        self.status, self.out, self.trace = status, out, trace
        self.whole_err = err
        self.warnings = [m.group(0) for m in WARNING.finditer(err)]
        self.err = WARNING.sub(b"", err)


def run(data, mode, injection=None, arguments=()):
    """One run of the program on `data`, standard input and output both files
    or both pipes, under strace; `injection` is (syscall, errno name, K)."""
    with tempfile.TemporaryDirectory() as scratch:
        log = os.path.join(scratch, "trace")
        command = [os.environ.get("STRACE", "strace"), "-qq", "-o", log]
        if injection:
            call, name, k = injection
            fault = "retval=0" if name == NOTHING_TAKEN else "error=" + name
            command += ["-e", "trace=read,write,poll", "-e",
                        "inject=%s:%s:when=%d" % (call, fault, k)]
            if name == "EAGAIN":
                # The wait for the descriptor is cut short by a signal once.
                command += ["-e", "inject=poll:error=EINTR:when=1"]
        else:
            command += ["-e", "trace=read,write"]
        command += [program] + list(arguments)
        if mode == "file":
            with open(os.path.join(scratch, "in"), "wb") as f:
                f.write(data)
            with open(os.path.join(scratch, "in"), "rb") as stdin, \
                    open(os.path.join(scratch, "out"), "wb") as stdout:
                try:
                    done = subprocess.run(command, stdin=stdin, stdout=stdout,
                                          stderr=subprocess.PIPE, timeout=TIME_BOUND)
                except subprocess.TimeoutExpired:
                    return None
            with open(os.path.join(scratch, "out"), "rb") as f:
                out = f.read()
            err = done.stderr
        else:
            # The whole input is in the pipe before the program starts, so
            # its reads are the same each run.
            assert len(data) < 60000
            read_end, write_end = os.pipe()
            os.write(write_end, data)
            os.close(write_end)
            try:
                done = subprocess.run(command, stdin=read_end, stdout=subprocess.PIPE,
                                      stderr=subprocess.PIPE, timeout=TIME_BOUND)
            except subprocess.TimeoutExpired:
                return None
            finally:
                os.close(read_end)
            out, err = done.stdout, done.stderr
        with open(log, "rb") as f:
            trace = f.read().decode(errors="replace")
    return Run(done.returncode, out, err, trace)


def calls(trace, call, fd):
    """The places, from 1, of the calls on `fd` among all calls `call`."""
    places = []
    count = 0
    for line in trace.splitlines():
        if not line.startswith(call + "("):
            continue
        count += 1
        if line.startswith("%s(%d," % (call, fd)):
            places.append(count)
    return places


def returned_by_reads(trace):
    """What each read of standard input returned, a failed one -1."""
    return [int(m.group(1)) for m in re.finditer(r"^read\(0, .*\) += (-?\d+)", trace, re.M)]


def check_case(label, data, mode, arguments=(), text=False):
    clean = run(data, mode, arguments=arguments)
    if clean is None or clean.status < 0:
        fail("%s: the run without a fault did not end" % label)
        return 0
    places = {(call, fd): calls(clean.trace, call, fd) for call, fd in (("read", 0), ("write", 1),
                                                                          ("write", 2))}
    if (not places["read", 0] and not text) or not places["write", 1]:
        fail("%s: the trace without a fault shows no reads or writes of the standard streams" % label)
        return 0
    if text:
        # The model knows that a text goes, not its words.
        model.HELP_TEXT = model.VERSION_TEXT = clean.out
    jobs = [(call, fd, number, k, name) for (call, fd), at in places.items()
            for number, k in enumerate(at)
            for name in ("EIO", "ENOSPC", "ENOTCONN", "EOVERFLOW", "EINTR", "EAGAIN")
            + ((NOTHING_TAKEN,) if call == "write" else ())]

    def one(job):
        call, fd, number, k, name = job
        what = "%s: %s %d of %d of fd %d failed with %s" % (label, call, number + 1,
                                                             len(places[call, fd]), fd, name)
        got = run(data, mode, (call, name, k), arguments)
        if got is None:
            return what + ": it hung"
        if got.status < 0:
            return what + ": killed by signal %d" % -got.status
        injected = [l for l in got.trace.splitlines()
                    if "(INJECTED)" in l and not l.startswith("poll(")]
        if name == "EAGAIN" and not re.search(r"^poll\(.*EINTR.*\(INJECTED\)", got.trace, re.M):
            return what + ": the wait after it was not cut short"
        if len(injected) != 1 or not injected[0].startswith("%s(%d," % (call, fd)):
            return what + ": the fault did not land on that call: %s" % injected
        if name == NOTHING_TAKEN:
            problem = judge_nothing_taken(fd, number, clean, got, text)
        else:
            problem = against_model(call, fd, number, name, data, mode, arguments, got)
        if problem:
            return "%s: %s\n  status %d, out %r, err %r" % (what, problem, got.status, got.out,
                                                           got.whole_err)
        return None

    with concurrent.futures.ThreadPoolExecutor(WORKERS) as pool:
        for problem in pool.map(one, jobs):
            if problem:
                fail(problem)
    return len(jobs)


def against_model(call, fd, number, name, data, mode, arguments, got):
    """Where the run differs from what the model gives for the same fault,
    or None. A retried call (EINTR, EAGAIN) is one the model repeats."""
    fault = model.Fault(call=call, fd=fd, index=number, errno=getattr(errno, name))
    returned = returned_by_reads(got.trace) if mode == "pipe" else None
    try:
        want = model.run(list(arguments), data, mode, returned=returned, faults=[fault])
    except ValueError as error:
        return "the model refused the run's reads: %s" % error
    for what, have, wanted in (("status", got.status, want.status),
                               ("standard output", got.out, want.stdout),
                               ("standard error", got.whole_err, want.stderr)):
        if have != wanted:
            return "%s is %r; the model gives %r" % (what, have, wanted)
    return None


def judge_nothing_taken(fd, number, clean, got, text_asked_for):
    """A write that takes nothing and sets no error: what the run got wrong,
    or None."""
    if fd == 2:
        # A line on standard error that does not go is lost; the run is the same.
        if (got.status, got.out) != (clean.status, clean.out):
            return "a line on standard error that took nothing changed the run"
        return None
    sizes = [int(m.group(1)) for m in re.finditer(r"^write\(1, .*\) += (\d+)$", clean.trace, re.M)]
    before = b"".join([clean.out[sum(sizes[:i]):sum(sizes[:i + 1])] for i in range(number)])
    if not got.out.startswith(before):
        return "the bytes written before the failed write are not intact"
    rest = got.out[len(before):]
    said = b"cyclemax: standard output: short write\n"
    if text_asked_for:
        if (got.status, rest, got.err) != (1, b"", said):
            return "the text did not stop with status 1, the bytes before intact, and why"
        return None
    report = REPORT.search(clean.out)
    if report and sum(sizes[:number]) >= report.start():
        if rest != b"" or got.status != clean.status:
            return "a report that took nothing did not leave its status, with nothing after"
        return None
    report = REPORT.fullmatch(rest)
    if got.status != 101 or not report or report.group(1) != b"101":
        return "the run did not stop with 101 and its report after the bytes before the write"
    if got.err != said:
        return "standard error does not say the write took nothing"
    return None


def unusual_faults():
    """The faults no injection is needed for (EACCES aside)."""
    data = b"1 10\n100 200\n"

    # poll refused: the open-file limit is lowered to 0 while the program
    # waits on an input that would block.
    read_end, write_end = os.pipe()
    fcntl.fcntl(read_end, fcntl.F_SETFL, fcntl.fcntl(read_end, fcntl.F_GETFL) | os.O_NONBLOCK)
    child = subprocess.Popen([program], stdin=read_end, stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE)
    os.close(read_end)
    deadline = time.time() + TIME_BOUND
    # It waits once its first read would have blocked.
    while time.time() < deadline and child.poll() is None and not waits_in_poll(child.pid):
        time.sleep(0.01)
    try:
        # The soft limit: a coverage build lifts it to write its counts.
        hard = resource.prlimit(child.pid, resource.RLIMIT_NOFILE)[1]
        resource.prlimit(child.pid, resource.RLIMIT_NOFILE, (0, hard))
        os.write(write_end, data)  # wakes it; its next wait is refused
    except (ProcessLookupError, BrokenPipeError):
        pass  # it did not wait: judged below
    try:
        out, err = child.communicate(timeout=TIME_BOUND)
    except subprocess.TimeoutExpired:
        child.kill()
        child.communicate()
        out, err = b"", b"hung"
    os.close(write_end)
    # From a pipe a pair is read once a block or the end is in: the refusal
    # comes while the first pair is read, before any answer.
    expect("poll refused", child.returncode, out, err, 22, b"",
           b"00401020", b"cyclemax: standard input: Invalid argument\n", report_on_output=True)

    # EPERM: standard output a memory file sealed against writes.
    memory = os.memfd_create("sealed", os.MFD_ALLOW_SEALING)
    fcntl.fcntl(memory, fcntl.F_ADD_SEALS, fcntl.F_SEAL_WRITE)
    done = bounded([program], input=data, stdout=memory, stderr=subprocess.PIPE)
    written = os.pread(memory, 1000, 0)
    os.close(memory)
    expect("sealed output", done.returncode, written, done.stderr, 101, b"", b"00401030",
           b"cyclemax: standard output: Operation not permitted\n", report_on_output=False)

    # EIO: standard output a terminal whose other side has closed.
    controller, terminal = pty.openpty()
    os.close(controller)
    done = bounded([program], input=data, stdout=terminal, stderr=subprocess.PIPE)
    os.close(terminal)
    expect("terminal gone", done.returncode, b"", done.stderr, 101, b"", b"00401030",
           b"cyclemax: standard output: Input/output error\n", report_on_output=False)

    # Standard error fails once, on the note that arguments are ignored, and
    # then works: the stop's line still goes there.
    for mode in ("file", "pipe"):
        bad = b"1 10\nx 5\n"
        place = calls(run(bad, mode, arguments=("extra",)).trace, "write", 2)[0]
        got = run(bad, mode, ("write", "EIO", place), ("extra",))
        if got is None:
            fail("standard error failing once (%s): it hung" % mode)
            continue
        expect("standard error failing once (%s)" % mode, got.status, got.out, got.err, 106,
               b"1 10 20\r\n", b"00401020",
               b"cyclemax: standard input:2:1: 'x' is not a number\n", report_on_output=True)
        # It fails on the first warning, and the run goes on, silent there
        # until it stops: the stop still tells the warning its own
        # statement noted (a token split, whose rest is no number), then
        # why it stopped.
        split = b"$" + b"0" * 254 + b"1x"
        warned = b"1 100000\n" + split + b"\n"
        place = calls(run(warned, mode).trace, "write", 2)[0]
        got = run(warned, mode, ("write", "EIO", place))
        if got is None:
            fail("standard error failing on the first warning (%s): it hung" % mode)
            continue
        expect("standard error failing on the first warning (%s)" % mode, got.status, got.out,
               got.err, 106, b"1 -31072 1\r\n", b"00401020",
               b"cyclemax: standard input:2:256: '1x' is not a number\n", report_on_output=True)
        if got.warnings != [b"cyclemax: stdin:2:1: warning: a token over 255 characters is "
                            b"split in two\n"]:
            fail("standard error failing on the first warning (%s): the stop told %r" %
                 (mode, got.warnings))

    # A reset connection is the end of what its peer sent: the last read of
    # a pipe or file, reset instead of empty, ends the run as the end does.
    for name, given in default_inputs().items():
        for mode in ("file", "pipe"):
            clean = run(given, mode)
            place = calls(clean.trace, "read", 0)[-1]
            got = run(given, mode, ("read", "ECONNRESET", place))
            if got is None or (got.status, got.out, got.err) != (clean.status, clean.out, clean.err):
                fail("%s, a reset connection at the end (%s): not the same run as the end" %
                     (name, mode))

    # A terminal that says its connection was reset: from a socket that is
    # the end, from a terminal a failed read.
    def on_terminal(injection, log="/dev/null", typed=b"1 10\n\x04"):
        controller, terminal = pty.openpty()
        # By default the pair, then the end key at the start of a line.
        os.write(controller, typed)
        command = [os.environ.get("STRACE", "strace"), "-qq", "-o", log,
                   "-e", "trace=read"] + injection + [program]
        done = bounded(command, stdin=terminal, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        os.close(terminal)
        os.close(controller)
        return done
    with tempfile.NamedTemporaryFile() as log:
        on_terminal([], log.name)
        place = calls(open(log.name).read(), "read", 0)[0]
    done = on_terminal(["-e", "inject=read:error=ECONNRESET:when=%d" % place])
    expect("connection reset on a terminal", done.returncode, done.stdout, done.stderr,
           errno.ECONNRESET % 256, b"", b"00401010",
           b"cyclemax: standard input: " + os.strerror(errno.ECONNRESET).encode() + b"\n",
           report_on_output=True)

    # A terminal is not read after its end: a lone number, the end key twice
    # (once to hand the number over, once for the end), and the pair's second
    # number is missing, with no read failing.
    done = on_terminal([], typed=b"5\x04\x04")
    expect("a terminal that has ended", done.returncode, done.stdout, done.stderr, 106, b"",
           b"00401020", b"cyclemax: standard input:1: the input ends where a number should follow\n",
           report_on_output=True)

    # EACCES on the first read and on the first write.
    for call, status, where, stream in (("read", 5, b"00401010", b"input"),
                                        ("write", 101, b"00401030", b"output")):
        for mode in ("file", "pipe"):
            place = calls(run(data, mode).trace, call, 0 if call == "read" else 1)[0]
            got = run(data, mode, (call, "EACCES", place))
            if got is None:
                fail("EACCES on a %s (%s): it hung" % (call, mode))
                continue
            expect("EACCES on a %s (%s)" % (call, mode), got.status, got.out, got.err, status,
                   b"", where, b"cyclemax: standard " + stream + b": Permission denied\n",
                   report_on_output=True)


def bounded(command, **streams):
    """A run that hangs ends as one killed by SIGKILL, which no rule allows."""
    try:
        return subprocess.run(command, timeout=TIME_BOUND, **streams)
    except subprocess.TimeoutExpired:
        return subprocess.CompletedProcess(command, -9, b"", b"hung")


def waits_in_poll(pid):
    try:
        with open("/proc/%d/wchan" % pid) as f:
            if "poll" in f.read():
                return True
        with open("/proc/%d/syscall" % pid) as f:
            number = f.read().split()[0]
    except (OSError, IndexError):
        return False
    # poll and ppoll on x86-64; ppoll on the others that show it.
    return number in ("7", "271", "73")


def expect(label, status, out, err, number, answers, where, note, report_on_output):
    report = b"Runtime error %d at 0x%s\r\n  0x%s\r\n  0x00401100\r\n\r\n" % (number, where, where)
    if report_on_output:
        wanted = (number, answers + report, note)
    else:
        wanted = (number, answers, report + note)
    if (status, out, err) != wanted:
        fail("%s: got status %d, out %r, err %r; wanted %r" % (label, status, out, err, wanted))


def main():
    global program
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    program = os.path.abspath(sys.argv[1])
    inputs = default_inputs()
    if len(sys.argv) > 2:
        inputs = {}
        for path in sys.argv[2:]:
            with open(path, "rb") as f:
                inputs[os.path.basename(path)] = f.read()
    runs = 0
    # Each way of handing the answers on meets each failure.
    for name, data in inputs.items():
        for mode in ("file", "pipe"):
            for arguments in ((), ("--buffered",), ("--line-buffered",), ("--wide",)):
                runs += check_case("%s through a %s%s" % (name, mode, "".join(" " + a for a in arguments)),
                                   data, mode, arguments)
    for option in ("--help", "--version"):
        for mode in ("file", "pipe"):
            runs += check_case("%s to a %s" % (option, mode), b"", mode, (option,), text=True)
    unusual_faults()
    print("%d runs with a failed call, and the unusual faults: %s" %
          (runs, "%d failed" % len(failures) if failures else "all held"))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
