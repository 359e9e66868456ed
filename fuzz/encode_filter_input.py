#!/usr/bin/env python3
"""Writes a filter fuzz input: the given text in chunks of the given size.

usage: encode_filter_input.py OUT CHUNK [--console] [--fail N] < text
--fail N ends the script with a read that fails with error number N.
"""
import sys


def encode(text: bytes, chunk: int, console: bool, fail: int | None) -> bytes:
    out = bytearray([1 if console else 0])
    for i in range(0, len(text), chunk):
        piece = text[i:i + chunk]
        # a control byte whose value mod 64 is len-1, avoiding 0xFE and 0xFF
        out.append(len(piece) - 1 + 64)
        out += piece
    if fail is not None:
        out += bytes([0xFF, fail])
    return bytes(out)


def main() -> None:
    args = sys.argv[1:]
    console = "--console" in args
    fail = int(args[args.index("--fail") + 1]) if "--fail" in args else None
    out, chunk = args[0], int(args[1])
    assert 1 <= chunk <= 64
    with open(out, "wb") as f:
        f.write(encode(sys.stdin.buffer.read(), chunk, console, fail))


if __name__ == "__main__":
    main()
