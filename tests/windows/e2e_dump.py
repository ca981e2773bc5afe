#!/usr/bin/env python3
"""A whole dump by the Windows veltrin-cli.exe under wine from the Linux
virtual PC-8801 through a COM port.

e2e_dump.py LINUX_CLI TARGET WINDOWS_CLI WORK_DIR

1. This script makes ROM contents of its own (bytes of a seeded hash, not the
   virtual machine's built-in ones), writes them as the nine "M88" files that
   the virtual PC-8801 serves, and lays the fifteen expected image files out
   from them itself: the system's image builder gives no expectation here.
2. The Linux CLI dumps all fifteen files from its own virtual PC-8801 serving
   those ROMs (--simulate --roms); its block journal is the one the Windows
   CLI must write too.
3. veltrin-target serves the same ROMs on a pseudo-terminal, linked to a free
   COM port of the wine prefix (WINEPREFIX). It drops the top bit of every
   byte as the 7-bit line of the machine does; the PC side runs at 8 data bits
   (VELTRIN_TEST_EIGHT_DATA_BITS), since wine cannot set 7 on a pty.
4. veltrin-cli.exe sends the loader, then receives all fifteen files.
5. Every file of both CLIs equals its expected image, every CRC32/SHA-1 line
   they print equals the one computed here, and the two journals are equal.
"""

import hashlib
import os
import select
import signal
import subprocess
import sys
import time
import zlib

GUARD = 300.0  # seconds; a guard against a hang, not a measurement
BLOCK_SIZE = 8192

# The nine ROM areas in order: the file the virtual PC-8801 takes each from,
# and its number of 8 KB blocks.
AREAS = [("N88.ROM", 4), ("N80.ROM", 4), ("N88_0.ROM", 1), ("N88_1.ROM", 1), ("N88_2.ROM", 1),
         ("N88_3.ROM", 1), ("DISK.ROM", 1), ("KANJI1.ROM", 16), ("KANJI2.ROM", 16)]


def fail(text):
    print(f"e2e_dump.py: {text}", file=sys.stderr)
    sys.exit(1)


def make_areas():
    """The bytes of each area: no run repeats within or across blocks, so a
    misplaced block or slice shows."""
    areas = []
    for number, (_, blocks) in enumerate(AREAS):
        data = bytearray()
        counter = 0
        while len(data) < blocks * BLOCK_SIZE:
            data += hashlib.sha256(b"veltrin e2e area %d part %d" % (number, counter)).digest()
            counter += 1
        areas.append(bytes(data))
    return areas


def semigraphics():
    """2048 bytes, eight rows per code 0-255: bits 0-3 set the high nibbles,
    bits 4-7 the low ones, each bit two rows tall from the top."""
    out = bytearray()
    for code in range(256):
        for row in range(8):
            bit = row // 2
            out.append((0xF0 if code >> bit & 1 else 0) | (0x0F if code >> (bit + 4) & 1 else 0))
    return bytes(out)


def expected_images(areas):
    """{file name: bytes} of the fifteen image files, laid out from the areas."""
    n88, n80, ie0, ie1, ie2, ie3, disk, kanji1, kanji2 = areas
    font = kanji1[4096:6144]
    pc88 = n88 + n80[0x6000:] + n88[0x6000:] + ie0 + ie1 + ie2 + ie3 + disk + n80[:0x6000]
    return {
        "N88.ROM": n88, "N80.ROM": n80, "N88_0.ROM": ie0, "N88_1.ROM": ie1, "N88_2.ROM": ie2,
        "N88_3.ROM": ie3, "DISK.ROM": disk, "KANJI1.ROM": kanji1, "KANJI2.ROM": kanji2,
        "PC88.ROM": pc88, "PC88.FNT": font + kanji1[:4096],
        "8801-N88.ROM": n88, "8801-N80.ROM": n80, "8801-4TH.ROM": ie0,
        "PC-8801.FON": font + semigraphics(),
    }


def digest_line(data):
    """What a receive prints after a file's path for these bytes."""
    return (f"{len(data)} bytes  crc32 {zlib.crc32(data):08x}  "
            f"sha1 {hashlib.sha1(data).hexdigest()}")


def digest_lines(output):
    """{file name: "SIZE bytes  crc32 ...  sha1 ..."} from a receive's output."""
    lines = {}
    for line in output.splitlines():
        if "  crc32 " in line and "  sha1 " in line:
            path, rest = line.split("  ", 1)
            lines[path.replace("\\", "/").rsplit("/", 1)[-1]] = rest
    return lines


def check_dump(side, folder, output, expected):
    """The folder holds the expected images and one journal beside them, and
    the output names each image's digests; the journal's name."""
    # On Windows the folder's lock is a file of its own, which stays.
    names = set(os.listdir(folder)) - {".veltrin-lock"}
    journals = sorted(names - set(expected))
    if not names >= set(expected) or len(journals) != 1:
        fail(f"{side}: the folder holds {sorted(names)}")
    for name, data in expected.items():
        with open(os.path.join(folder, name), "rb") as f:
            if f.read() != data:
                fail(f"{side}: {name} differs from the image laid out from the served ROMs")
    expected_digests = {name: digest_line(data) for name, data in expected.items()}
    if digest_lines(output) != expected_digests:
        fail(f"{side}: digest lines differ:\ngot:      {digest_lines(output)}\n"
             f"expected: {expected_digests}")
    return journals[0]


def read_until(stream, text, seen):
    deadline = time.monotonic() + GUARD
    while text not in seen:
        ready, _, _ = select.select([stream], [], [], max(deadline - time.monotonic(), 0))
        if not ready:
            fail(f"veltrin-target did not show {text!r}; it showed:\n{seen}")
        chunk = os.read(stream.fileno(), 4096).decode(errors="replace")
        if not chunk:
            fail(f"veltrin-target ended before {text!r}; it showed:\n{seen}")
        seen += chunk
    return seen


def free_com_link(dosdevices):
    for number in range(20, 256):
        link = os.path.join(dosdevices, f"com{number}")
        if not os.path.lexists(link):
            return f"COM{number}", link
    fail("no free COM port in the wine prefix")


def main():
    linux_cli, target, windows_cli, work = sys.argv[1:5]
    served = os.path.join(work, "served")
    linux_out = os.path.join(work, "linux")
    windows_out = os.path.join(work, "windows")
    for folder in (served, linux_out, windows_out):
        os.makedirs(folder, exist_ok=True)
    areas = make_areas()
    for (name, _), data in zip(AREAS, areas):
        with open(os.path.join(served, name), "wb") as f:
            f.write(data)
    expected = expected_images(areas)

    started = time.monotonic()
    linux = subprocess.run([linux_cli, "receive", "--simulate", "--roms", served, "--all",
                            "--out", linux_out],
                           stdin=subprocess.DEVNULL, capture_output=True, text=True)
    if linux.returncode != 0:
        fail(f"the Linux dump failed ({linux.returncode}):\n{linux.stdout}{linux.stderr}")
    linux_journal = check_dump("Linux", linux_out, linux.stdout, expected)
    print(f"Linux dump from its own virtual PC-8801: {time.monotonic() - started:.1f} s")

    server = subprocess.Popen([target, "--roms", served, "--seven-bits", "--xon-xoff", "--run"],
                              stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                              start_new_session=True)
    dosdevices = os.path.join(os.environ["WINEPREFIX"], "dosdevices")
    port, link = free_com_link(dosdevices)
    try:
        shown = read_until(server.stdout, "\n", "")
        os.symlink(shown.split("\n", 1)[0], link)
        env = dict(os.environ, VELTRIN_TEST_EIGHT_DATA_BITS="1")
        started = time.monotonic()
        send = subprocess.run(["wine", windows_cli, "send-loader", "--device", port],
                              stdin=subprocess.DEVNULL, capture_output=True, text=True, env=env,
                              timeout=GUARD)
        if send.returncode != 0:
            fail(f"send-loader failed ({send.returncode}):\n{send.stdout}{send.stderr}")
        read_until(server.stdout, "Waiting...", shown)
        print(f"loader sent and started: {time.monotonic() - started:.1f} s")
        started = time.monotonic()
        receive = subprocess.run(
            ["wine", windows_cli, "receive", "--device", port, "--all", "--out", windows_out,
             "--retries", "0"],
            stdin=subprocess.DEVNULL, capture_output=True, text=True, env=env, timeout=GUARD)
        print(f"Windows dump through {port}: {time.monotonic() - started:.1f} s")
        if receive.returncode != 0:
            fail(f"the Windows dump failed ({receive.returncode}):\n"
                 f"{receive.stdout}{receive.stderr}")
    finally:
        os.unlink(link)
        server.send_signal(signal.SIGTERM)
        server.wait()

    windows_journal = check_dump("Windows", windows_out, receive.stdout, expected)
    # Both sides keep the received blocks in the same journal format.
    with open(os.path.join(linux_out, linux_journal), "rb") as a, \
            open(os.path.join(windows_out, windows_journal), "rb") as b:
        if windows_journal != linux_journal or a.read() != b.read():
            fail(f"the journals differ: {linux_journal} and {windows_journal}")
    print("all 15 files equal the images laid out from the served ROMs, their CRC32/SHA-1 lines"
          " the digests computed here, and the journal the Linux CLI's")


if __name__ == "__main__":
    main()
