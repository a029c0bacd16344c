#!/usr/bin/env python3
"""Runs Pixalune on a private virtual display for `make run` without a desktop.

Starts Xvfb (1920x1080x24), openbox without key bindings (so that Print reaches
Pixalune) and trayer as the notification-area host, then Pixalune itself. While
it runs, a screenshot of the display is written every two seconds. Ctrl+C, or
Pixalune ending, stops every process started here, by its PID.
"""
import argparse
import os
import shutil
import signal
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
from xsession import XSession  # noqa: E402


class Stop(Exception):
    pass


def on_signal(signum, frame):
    raise Stop()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin", required=True)
    parser.add_argument("--tool", required=True)
    parser.add_argument("--shots", required=True)
    args = parser.parse_args()

    signal.signal(signal.SIGTERM, on_signal)
    signal.signal(signal.SIGHUP, on_signal)
    os.makedirs(args.shots, exist_ok=True)
    latest = os.path.join(args.shots, "latest.png")

    session = XSession(width=1920, height=1080, depth=24, tray=True)
    try:
        session.start()
        # Settings written during this run go to a throw-away home, like the display.
        pixalune = session.spawn("pixalune", [args.bin], stdout=None, stderr=None)
        vnc = None
        if shutil.which("x11vnc"):
            vnc = session.spawn("x11vnc", ["x11vnc", "-display", session.display, "-localhost",
                                           "-forever", "-shared", "-nopw", "-quiet", "-rfbport", "5900"])
        print()
        print("Pixalune is running on the private display %s (1920x1080)." % session.display)
        print("  A screenshot is refreshed every 2 seconds: %s" % latest)
        if vnc:
            print("  Watch and use it with a VNC viewer on localhost:5900 (this machine only).")
        else:
            print("  To use it interactively, install x11vnc and run 'make run' again,")
            print("  or send input yourself, e.g.:  DISPLAY=%s xdotool key Print" % session.display)
        print("Press Ctrl+C to stop; everything started here is stopped with it.")
        sys.stdout.flush()
        while pixalune.poll() is None:
            tmp = latest + ".tmp.png"
            r = subprocess.run([args.tool, "screenshot", tmp], env=session.env,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=20)
            if r.returncode == 0:
                os.replace(tmp, latest)
            for _ in range(20):
                if pixalune.poll() is not None:
                    break
                time.sleep(0.1)
        print("Pixalune ended (code %s)." % pixalune.returncode)
        return 0
    except (KeyboardInterrupt, Stop):
        print("\nStopping.")
        return 0
    finally:
        signal.signal(signal.SIGINT, signal.SIG_IGN)
        signal.signal(signal.SIGTERM, signal.SIG_IGN)
        session.stop()


if __name__ == "__main__":
    sys.exit(main())
