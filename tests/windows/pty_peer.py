#!/usr/bin/env python3
"""The far end of the Win32 serial port's tests under wine.

pty_peer.py SCENARIO COMMAND...: makes a pseudo-terminal, links a free COM
port of the wine prefix to it, runs COMMAND with VELTRIN_TEST_COM_PORT naming
that port (and VELTRIN_TEST_SIGNAL naming a file the command creates to tell
the peer it has done its part), and plays SCENARIO on the pty's master
meanwhile. The link is removed afterwards. Exit status: the command's, or 1 when the far end saw
something wrong.
"""

import fcntl
import os
import select
import struct
import subprocess
import sys
import tempfile
import termios
import threading
import time
import tty

XON = b"\x11"
XOFF = b"\x13"
GUARD = 30.0  # seconds; a guard against a hang, not a measurement


class Peer:
    def __init__(self, master, signal_file):
        self.master = master
        self.signal_file = signal_file
        self.problem = None
        self.closed = False

    def read_until(self, marker):
        data = b""
        deadline = time.monotonic() + GUARD
        while marker not in data:
            chunk = self.read_for(deadline - time.monotonic())
            if not chunk:
                raise RuntimeError(f"no {marker!r} from the port; got {data!r}")
            data += chunk
        return data

    def read_for(self, seconds):
        """What arrives within seconds (at most one read), or b""."""
        if seconds <= 0:
            return b""
        ready, _, _ = select.select([self.master], [], [], seconds)
        if not ready:
            return b""
        try:
            return os.read(self.master, 65536)
        except OSError:  # the slave side has gone: the test program ended
            return b""

    def gather(self, seconds):
        data = b""
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            data += self.read_for(deadline - time.monotonic())
        return data

    def write(self, data):
        os.write(self.master, data)

    # Scenarios, named as the test cases.

    def BytesBothWays(self):
        while True:
            chunk = self.read_for(GUARD)
            if not chunk:
                return
            self.write(chunk)

    def packets_until(self, done):
        """In packet mode: reads until done(data, stopped) holds; the data and
        whether the pty reported the port's output stopped (TIOCPKT_STOP)."""
        data, stopped = b"", False
        deadline = time.monotonic() + GUARD
        while not done(data, stopped):
            packet = self.read_for(min(0.05, deadline - time.monotonic()))
            if time.monotonic() > deadline:
                raise RuntimeError(f"gave up: data={data!r} stopped={stopped}")
            if packet[:1] == b"\0":
                data += packet[1:]
            elif packet:
                stopped = stopped or bool(packet[0] & termios.TIOCPKT_STOP)
        return data

    def XoffFromPeer(self):
        self.read_until(b"GO")
        fcntl.ioctl(self.master, termios.TIOCPKT, struct.pack("i", 1))
        self.write(XOFF + b"H")
        # The tty reports the port's output stopped: the hold has begun.
        early = self.packets_until(lambda data, stopped: stopped)
        # The port has queued its 64 bytes: none may come while XOFF stands.
        early += self.packets_until(lambda data, stopped: os.path.exists(self.signal_file))
        self.write(XON)
        data = self.packets_until(lambda data, stopped: len(data) >= 64)
        ok = early == b"" and len(data) == 64
        self.write(b"OK\n" if ok else f"BAD early={early!r} got={len(data)}\n".encode())

    def CloseWithWriteHeld(self):
        self.read_until(b"GO")
        self.write(XOFF + b"H")
        while self.read_for(GUARD):
            pass

    def Unplug(self):
        self.read_until(b"GO")  # the port is open: bytes sent now are kept
        self.write(b"abc")
        self.read_until(b"ack")
        os.close(self.master)
        self.closed = True


def free_com_link(dosdevices):
    for number in range(40, 256):
        link = os.path.join(dosdevices, f"com{number}")
        if not os.path.lexists(link):
            return f"COM{number}", link
    raise RuntimeError("no free COM port in the wine prefix")


def main():
    scenario, command = sys.argv[1], sys.argv[2:]
    prefix = os.environ.get("WINEPREFIX", os.path.expanduser("~/.wine"))
    dosdevices = os.path.join(prefix, "dosdevices")
    master, slave = os.openpty()
    # Held open until the end, so that the master does not read as hung up
    # before wine has opened the slave by its name.
    slave_path = os.ttyname(slave)
    # A UART has no line discipline: no echo, no line editing. Wine sets the
    # speed and flow control of the tty but leaves these on.
    tty.setraw(slave)
    port, link = free_com_link(dosdevices)
    os.symlink(slave_path, link)
    signal_dir = tempfile.mkdtemp()
    signal_file = os.path.join(signal_dir, "signal")
    peer = Peer(master, signal_file)

    def play():
        try:
            getattr(peer, scenario)()
        except Exception as error:  # reported after the command has ended
            peer.problem = str(error)

    try:
        thread = threading.Thread(target=play, daemon=True)
        thread.start()
        env = dict(os.environ, VELTRIN_TEST_COM_PORT=port, VELTRIN_TEST_SIGNAL="Z:" + signal_file)
        status = subprocess.call(command, env=env, stdin=subprocess.DEVNULL)
        # A scenario that waits for more (an echo, a held line) has nothing
        # left to check once the test program has ended.
        thread.join(1.0)
    finally:
        os.unlink(link)
        if os.path.exists(signal_file):
            os.unlink(signal_file)
        os.rmdir(signal_dir)
        if not peer.closed:
            os.close(master)
        os.close(slave)
    if peer.problem:
        print(f"pty_peer.py {scenario}: {peer.problem}", file=sys.stderr)
        return 1
    return status


if __name__ == "__main__":
    sys.exit(main())
