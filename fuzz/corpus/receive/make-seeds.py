#!/usr/bin/env python3
"""Writes the seeds of fuzz_receive beside this script.

An input is a series of bursts: a control byte, then (control & 0x3F) + 1
bytes from the target machine. Control bit 6 cancels the running command
before the burst; bit 7 starts a new command for the file type in the next
byte (% 15) when none runs. The run begins with a command for DISK.ROM,
which asks for block 0600."""

import os

HERE = os.path.dirname(os.path.abspath(__file__))
BLOCK_SIZE = 8192
TYPE_8801_4TH = 13  # one block: 0200


def bursts(text, first_control=0, type_byte=None):
    """text in bursts of at most 64 bytes; the first may carry command bits."""
    out = bytearray()
    for i in range(0, len(text), 64):
        part = text[i:i + 64]
        control = len(part) - 1
        if i == 0:
            control |= first_control
        out.append(control)
        if i == 0 and type_byte is not None:
            out.append(type_byte)
        out += part
    return bytes(out)


def block_bytes(code):
    return bytes((i * i + i // 3 + code) & 0xFF for i in range(BLOCK_SIZE))


def block_text(code, data=None, lines=None):
    """The header, 16-byte data lines and the checksum line, as sent."""
    data = block_bytes(code) if data is None else data
    text = b"ROM:%04X\r\n" % code
    rows = [data[i:i + 16] for i in range(0, len(data), 16)]
    for row in rows[:lines]:
        text += row.hex().upper().encode() + b"\r\n"
    if lines is None:
        text += b"%02X\r\n" % (sum(data) & 0xFF)
    return text


def main():
    seeds = {
        # The block asked for, whole, with its checksum.
        "whole-block": bursts(block_text(0x0600)),
        # The target abandons the block after 8 lines: ABORT as a line of its own.
        "abort-mid-block": bursts(block_text(0x0600, lines=8) + b"ABORT\r\n"),
        # A header naming no block, then the block asked for.
        "bad-header": bursts(b"ROM:0601\r\n") + bursts(block_text(0x0600)),
        # Two lines of block 0600, then cancel and a new command for
        # 8801-4TH.ROM, which asks for 0200 and gets it whole.
        "cancel-then-new": bursts(block_text(0x0600, lines=2))
        + bursts(block_text(0x0200), first_control=0xC0, type_byte=TYPE_8801_4TH),
        # Two lines of block 0600, then cancel and a new command for
        # 8801-4TH.ROM, which asks for 0200; the target answers 0600 whole
        # all the same, a block asked for before the cancel.
        "stale-after-cancel": bursts(block_text(0x0600, lines=2))
        + bursts(block_text(0x0600), first_control=0xC0, type_byte=TYPE_8801_4TH),
        # A whole block under a header naming another block than the one asked for.
        "other-block": bursts(block_text(0x0000)),
    }
    for name, data in seeds.items():
        with open(os.path.join(HERE, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
