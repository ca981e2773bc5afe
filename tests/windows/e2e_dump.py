#!/usr/bin/env python3
"""A whole dump by the Windows veltrin-cli.exe under wine from the Linux
virtual PC-8801 through a COM port.

e2e_dump.py LINUX_CLI TARGET WINDOWS_CLI WORK_DIR

1. The Linux CLI dumps all fifteen files from its own virtual PC-8801
   (--simulate), which checks them against the images built from that
   machine's ROMs; its files give the ROMs of the next step.
2. veltrin-target serves those ROMs on a pseudo-terminal, linked to a free
   COM port of the wine prefix (WINEPREFIX). It drops the top bit of every
   byte as the 7-bit line of the machine does; the PC side runs at 8 data bits
   (VELTRIN_TEST_EIGHT_DATA_BITS), since wine cannot set 7 on a pty.
3. veltrin-cli.exe sends the loader, then receives all fifteen files.
4. Every file equals the Linux one, and every CRC32/SHA-1 line equals the
   Linux CLI's for the same file.
"""

import os
import select
import signal
import subprocess
import sys
import time

GUARD = 300.0  # seconds; a guard against a hang, not a measurement


def fail(text):
    print(f"e2e_dump.py: {text}", file=sys.stderr)
    sys.exit(1)


def digest_lines(output):
    """{file name: "SIZE bytes  crc32 ...  sha1 ..."} from a receive's output."""
    lines = {}
    for line in output.splitlines():
        if "  crc32 " in line and "  sha1 " in line:
            path, rest = line.split("  ", 1)
            lines[path.replace("\\", "/").rsplit("/", 1)[-1]] = rest
    return lines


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
    linux_out = os.path.join(work, "linux")
    windows_out = os.path.join(work, "windows")
    for folder in (linux_out, windows_out):
        os.makedirs(folder, exist_ok=True)

    started = time.monotonic()
    linux = subprocess.run([linux_cli, "receive", "--simulate", "--all", "--out", linux_out],
                           stdin=subprocess.DEVNULL, capture_output=True, text=True)
    if linux.returncode != 0 or "all 15 files equal" not in linux.stdout:
        fail(f"the Linux dump failed ({linux.returncode}):\n{linux.stdout}{linux.stderr}")
    linux_digests = digest_lines(linux.stdout)
    print(f"Linux dump from its own virtual PC-8801: {time.monotonic() - started:.1f} s")

    server = subprocess.Popen([target, "--roms", linux_out, "--seven-bits", "--xon-xoff", "--run"],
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

    # Both sides keep the received blocks in the same journal format, so the
    # journal is compared with the image files.
    names = sorted(os.listdir(linux_out))
    # On Windows the folder's lock is a file of its own, which stays.
    windows_names = sorted(n for n in os.listdir(windows_out) if n != ".veltrin-lock")
    if len(names) != 16 or windows_names != names:
        fail(f"files differ: {names} and {windows_names}")
    for name in names:
        with open(os.path.join(linux_out, name), "rb") as a, \
                open(os.path.join(windows_out, name), "rb") as b:
            if a.read() != b.read():
                fail(f"{name} differs")
    windows_digests = digest_lines(receive.stdout)
    if windows_digests != linux_digests or len(windows_digests) != 15:
        fail(f"digest lines differ:\nLinux:   {linux_digests}\nWindows: {windows_digests}")
    print(f"all 15 files, the block journal and the CRC32/SHA-1 lines equal the Linux CLI's")


if __name__ == "__main__":
    main()
