#!/usr/bin/env python3
"""A dump by the Windows desktop application veltrin.exe under wine and Xvfb
from the Linux virtual PC-8801 through a COM port.

e2e_gui_dump.py LINUX_CLI TARGET VELTRIN_EXE DRIVE_EXE WORK_DIR

As e2e_dump.py: the Linux CLI dumps all fifteen files from its own virtual
PC-8801, and veltrin-target serves those ROMs on a pseudo-terminal linked to
a free COM port (8 data bits on the PC side, the far end stripping the top
bit). veltrin.exe starts on that port (--device COMn); drive_veltrin.exe,
another process of the prefix, sends the loader through its menu command,
then, once the machine waits, receives the M88 family (the first row of
the ROM selection, all its files) and reads the closing message. Every file
veltrin.exe wrote equals the Linux one. Run it where scripts/wine-prefix was sourced (its display).
"""

import os
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from e2e_dump import GUARD, fail, free_com_link, read_until  # noqa: E402

M88_FILES = 9
COMPLETE = "ROMの読み込みが完了したでおさる"
WRITTEN_TO = " に書き出したでおさる:"  # after the folder, on the line below COMPLETE


def drive_veltrin(drive, arguments, work):
    """Runs drive_veltrin.exe; its status and what it printed.

    Its output goes to a file, never to a pipe: a helper process that wine
    starts on the program's behalf inherits its handles and may outlive it,
    and a pipe would then not reach its end until that helper exits.
    """
    said_path = os.path.join(work, "drive_veltrin.txt")
    with open(said_path, "w") as said:
        status = subprocess.run(["wine", drive, *arguments], stdin=subprocess.DEVNULL,
                                stdout=said, stderr=subprocess.STDOUT, timeout=GUARD).returncode
    with open(said_path) as said:
        return status, said.read()


def dump(linux_cli, target, veltrin, drive, work):
    linux_out = os.path.join(work, "linux")
    windows_out = os.path.join(work, "windows")
    for folder in (linux_out, windows_out):
        os.makedirs(folder, exist_ok=True)

    linux = subprocess.run([linux_cli, "receive", "--simulate", "--all", "--out", linux_out],
                           stdin=subprocess.DEVNULL, capture_output=True, text=True)
    if linux.returncode != 0 or "all 15 files equal" not in linux.stdout:
        fail(f"the Linux dump failed ({linux.returncode}):\n{linux.stdout}{linux.stderr}")

    server = subprocess.Popen([target, "--roms", linux_out, "--seven-bits", "--xon-xoff", "--run"],
                              stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                              start_new_session=True)
    dosdevices = os.path.join(os.environ["WINEPREFIX"], "dosdevices")
    port, link = free_com_link(dosdevices)
    app = None
    try:
        shown = read_until(server.stdout, "\n", "")
        os.symlink(shown.split("\n", 1)[0], link)
        env = dict(os.environ, VELTRIN_TEST_EIGHT_DATA_BITS="1")
        started = time.monotonic()
        # The image files go into the current directory. In Japanese whatever
        # the locale: drive_veltrin.exe finds the windows by their Japanese captions.
        app = subprocess.Popen(["wine", os.path.abspath(veltrin), "--device", port,
                                "--lang", "ja"],
                               cwd=windows_out, stdin=subprocess.DEVNULL, env=env)
        send, said = drive_veltrin(drive, ["send"], work)
        if send != 0:
            fail(f"the send failed:\n{said}")
        read_until(server.stdout, "Waiting...", shown)
        print(f"veltrin.exe started on {port} and sent the loader: "
              f"{time.monotonic() - started:.1f} s")
        started = time.monotonic()
        receive, said = drive_veltrin(drive, ["receive", "0"], work)
        said_lines = said.strip().splitlines()
        if receive != 0 or said_lines[:1] != [COMPLETE] or len(said_lines) < 2 \
                or not said_lines[1].endswith(WRITTEN_TO):
            fail(f"the receive failed ({receive}):\n{said}")
        listed = sorted(line.strip() for line in said_lines[2:])
        if app.wait(timeout=GUARD) != 0:
            fail(f"veltrin.exe ended with {app.returncode}")
        print(f"veltrin.exe received the M88 family: {time.monotonic() - started:.1f} s")
    finally:
        if app is not None and app.poll() is None:
            app.kill()
        os.unlink(link)
        server.send_signal(signal.SIGTERM)
        server.wait()

    names = sorted(n for n in os.listdir(windows_out) if not n.startswith("."))
    images = [n for n in names if os.path.exists(os.path.join(linux_out, n))]
    if len(images) != M88_FILES:
        fail(f"veltrin.exe wrote {names}")
    if listed != images:
        fail(f"the completion names {listed}, not the files written {images}")
    for name in images:
        with open(os.path.join(linux_out, name), "rb") as a, \
                open(os.path.join(windows_out, name), "rb") as b:
            if a.read() != b.read():
                fail(f"{name} differs")
    print(f"all {M88_FILES} files of the M88 family equal the Linux CLI's")


def main():
    dump(*sys.argv[1:6])


if __name__ == "__main__":
    main()
