"""The Windows build's platform services under Wine on a private Xvfb display.

One X session (Xvfb, openbox, trayer) and one Wine prefix whose wineserver and
desktop process (which holds the tray and serves the clipboard to X) run on that
display, made for the run and stopped with it. The probe program runs one service
per command; what it got is checked against the X server read independently.
"""
import os
import select
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(os.path.dirname(HERE)))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
from xsession import XSession, wait_until  # noqa: E402,F401

WINE_RUN = os.path.join(ROOT, "scripts", "wine-run.sh")
PROBE = os.environ.get("PIXALUNE_WIN32_PROBE", os.path.join(ROOT, "build", "windows", "win32_probe.exe"))
PREFIX = os.environ.get("PIXALUNE_WINE_DESKTOP_PREFIX", os.path.join(ROOT, "build", "windows", "wine-desktop"))


class WineDesktop:
    """An X session with a Wine prefix of its own on its display."""

    def __init__(self, width=640, height=480, tray=True):
        self.session = XSession(width=width, height=height, tray=tray)
        self.env = None
        self.stayer = None

    def __enter__(self):
        self.session.start()
        try:
            self.env = dict(self.session.env)
            self.env["WINEPREFIX"] = PREFIX
            self.env["WINEDEBUG"] = "-all"
            # The prefix is made by the first test of the tier's run (the tier removes
            # it first) and reused by the others: its wineserver and desktop start
            # afresh on this display.
            self._wine_stop()
            subprocess.run([WINE_RUN, "cmd", "/c", "exit 0"], env=self.env, check=True, timeout=300,
                           stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)
            # Wine closes a desktop, the clipboard's content with it, once its last
            # program has gone: one stays for the session, as the resident program
            # and others would on a real desktop.
            self.stayer = self.start_probe("stay")
            if self.stayer.stdout.readline().strip() != b"staying":
                raise AssertionError("the probe did not stay on the desktop")
        except BaseException:
            self.__exit__()
            raise
        return self

    def __exit__(self, *exc):
        try:
            if self.stayer:
                self.stop_probe(self.stayer)
            if self.env:
                self._wine_stop()
        finally:
            self.session.stop()
        return False

    def _wine_stop(self):
        subprocess.run([WINE_RUN, "--stop-server"], env=self.env, timeout=60, stdin=subprocess.DEVNULL)

    def probe(self, *args, timeout=60, check=True):
        """Runs one probe command; its standard output, split in words."""
        r = subprocess.run([WINE_RUN, PROBE] + list(args), env=self.env, timeout=timeout,
                           stdin=subprocess.DEVNULL, capture_output=True)
        if check and r.returncode != 0:
            raise AssertionError("probe %s ended with %d: %s %s" % (args, r.returncode, r.stdout, r.stderr))
        return r.stdout.decode(errors="replace").split()

    def start_probe(self, *args):
        """A probe command left running: the caller stops it with stop_probe()."""
        return subprocess.Popen([WINE_RUN, PROBE] + list(args), env=self.env, stdin=subprocess.PIPE,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE)

    def stop_probe(self, probe):
        """Ends a probe left running: a line on its input, then its PID if it stays."""
        try:
            probe.communicate(b"\n", timeout=30)
        except subprocess.TimeoutExpired:
            probe.kill()
            probe.communicate(timeout=30)
        return probe.returncode

    @staticmethod
    def read_line(probe, timeout=30):
        """The probe's next line of output, waited for at most `timeout` seconds."""
        ready, _, _ = select.select([probe.stdout], [], [], timeout)
        if not ready:
            raise AssertionError("no word from the probe in %d s" % timeout)
        return probe.stdout.readline().decode(errors="replace").strip()

    def docked_icons(self):
        """The icons inside trayer's window, as (window, centre x, centre y): an
        icon's embedding window and Wine's own inside it count once."""
        session = self.session
        trayers = session.find_windows(cls="trayer", visible=True)
        tray = session.window_geometry_or_none(trayers[0]) if trayers else None
        if not tray:
            return []
        tx, ty, tw, th = tray
        icons = {}
        for w in session.find_windows(visible=True):
            geometry = session.window_geometry_or_none(w)
            if w in trayers or not geometry:
                continue
            gx, gy, gw, gh = geometry
            if tx <= gx and gx + gw <= tx + tw and ty <= gy and gy + gh <= ty + th and 0 < gw < tw:
                icons.setdefault(geometry, (w, gx + gw // 2, gy + gh // 2))
        return list(icons.values())

    def x(self, *argv, **kwargs):
        return subprocess.run(list(argv), env=self.session.env, timeout=30, check=True, capture_output=True,
                              **kwargs)

    def path(self, name):
        """A file in the session's folder, and its name as the probe reads it."""
        unix = os.path.join(self.session.tmp, name)
        return unix, "Z:" + unix.replace("/", "\\")


def differing(a, b):
    """How many pixels of two RGB images of the same size differ."""
    assert a.size == b.size, (a.size, b.size)
    pa, pb = a.tobytes(), b.tobytes()
    return sum(1 for i in range(0, len(pa), 3) if pa[i:i + 3] != pb[i:i + 3])
