#!/usr/bin/env python3
"""The `make run` demonstration on a machine without a display.

On a private virtual display (Xvfb, openbox, trayer as the notification area) it
starts Pixalune, shows a known picture, presses Print Screen, saves the capture
through the real save dialog once with each of the five filters, takes a picture of
the main window, and writes everything into demo/ with SUMMARY.txt. Every file is
decoded (PIL) and checked against the screen. Everything started here is stopped,
by PID, on every way out. Exit status 0 when every step and check passed.
"""
import argparse
import os
import signal
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))

WIDTH, HEIGHT = 1280, 800
TIME_LIMIT = 240  # seconds for the whole demo

# (file name without extension, filter index, extension the filter appends,
#  format, JPEG quality, what the file is)
SAVES = [
    ("capture-jpg100", 1, ".jpg", "JPEG", 100, 'the capture saved with the filter "JPG - qual. 100%"'),
    ("capture-jpg75", 2, ".jpg", "JPEG", 75, 'the capture saved with the filter "JPG - qual. 75%"'),
    ("capture-bmp", 3, ".bmp", "BMP", None, 'the capture saved with the filter "BMP"'),
    ("capture-gif", 4, ".gif", "GIF", None, 'the capture saved with the filter "GIF" (web palette)'),
    ("capture-png", 5, ".png", "PNG", None, 'the capture saved with the filter "PNG"'),
]


class OutOfTime(Exception):
    pass


def on_alarm(signum, frame):
    raise OutOfTime("the demo took longer than %d seconds" % TIME_LIMIT)


def on_stop(signum, frame):
    raise KeyboardInterrupt()


def step(text):
    print("  - " + text, flush=True)


def prepare(out):
    """An empty demo folder: only files this demo writes are removed."""
    os.makedirs(out, exist_ok=True)
    names = {"SUMMARY.txt", "screen.png", "main-window.png", "pixalune-stderr.txt"}
    names.update(name + ext for name, _, ext, _, _, _ in SAVES)
    for name in names:
        path = os.path.join(out, name)
        if os.path.exists(path):
            os.remove(path)


def run_demo(out, summary):
    from xsession import XSession
    from image_checks import check_saved

    session = XSession(width=WIDTH, height=HEIGHT, depth=24, tray=True)
    try:
        session.start()
        x = session
        step("private display %s (%dx%d), openbox and trayer started" % (x.display, WIDTH, HEIGHT))
        x.show_pattern()
        step("known picture shown")
        err_path = os.path.join(out, "pixalune-stderr.txt")
        with open(err_path, "w") as err:
            proc = x.start_pixalune(stderr=err)
        step("Pixalune started (PID %d), hotkeys registered" % proc.pid)

        screen = x.stable_screenshot()
        screen.save(os.path.join(out, "screen.png"))
        summary.append(("screen.png", "the screen just before Print Screen, read from the X server "
                        "independently of Pixalune (%dx%d PNG)" % screen.size))

        main = x.press_print(proc)
        step("Print Screen pressed: the main window shows the capture")
        shot = x.stable_screenshot()
        fx, fy, fw, fh = x.frame_geometry(main)
        window = shot.crop((fx, fy, fx + fw, fy + fh))
        window.save(os.path.join(out, "main-window.png"))
        summary.append(("main-window.png", "the main window holding the capture, with its frame "
                        "(%dx%d PNG)" % window.size))

        for i, (name, index, ext, fmt, quality, what) in enumerate(SAVES):
            target = os.path.join(out, name + ext)
            if i:
                # After a save the focus is on Minimize; Save comes just before it.
                x.xdotool("windowactivate", "--sync", main, check=False)
                x.xdotool("key", "shift+Tab")
            x.save_through_dialog(proc, main, os.path.join(out, name), index, target)
            boxes = x.other_windows(proc)
            if boxes:
                raise AssertionError("unexpected window after saving %s: %s" %
                                     (target, ", ".join(repr(x.window_name(w)) for w in boxes)))
            checked = check_saved(target, screen, fmt, quality)
            step("saved through the dialog with filter %d: %s" % (index, os.path.basename(target)))
            summary.append((name + ext, "%s: %s" % (what, checked)))

        x.minimize_after_save(proc)
        step("Minimize pressed: the main window is hidden again")
        if proc.poll() is not None:
            raise AssertionError("Pixalune ended by itself (code %s)" % proc.returncode)
    finally:
        session.stop()
        step("everything started on the private display stopped")
    if os.path.getsize(err_path) == 0:
        os.remove(err_path)
    else:
        summary.append(("pixalune-stderr.txt", "what Pixalune wrote on its standard error"))


def write_summary(out, summary, seconds):
    width = max(len(name) for name, _ in summary)
    with open(os.path.join(out, "SUMMARY.txt"), "w") as f:
        f.write("Pixalune demonstration on a private virtual display, %s, %.0f s.\n"
                % (time.strftime("%Y-%m-%d %H:%M:%S"), seconds))
        f.write("A known picture was shown, Print Screen pressed, and the capture saved through\n"
                "the real save dialog once with each of its five filters. Every image file was\n"
                "decoded (PIL) and compared with screen.png.\n\n")
        for name, what in summary:
            f.write("%-*s  %s\n" % (width, name, what))


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--out", default=os.path.join(ROOT, "demo"))
    args = parser.parse_args()
    out = os.path.abspath(args.out)

    signal.signal(signal.SIGALRM, on_alarm)
    signal.signal(signal.SIGTERM, on_stop)
    signal.signal(signal.SIGHUP, on_stop)
    signal.alarm(TIME_LIMIT)
    started = time.monotonic()
    summary = []
    print("Pixalune demo on a private virtual display (no X11 display here):", flush=True)
    try:
        prepare(out)
        run_demo(out, summary)
    except KeyboardInterrupt:
        print("demo: interrupted; everything it started has been stopped.", file=sys.stderr)
        return 130
    except Exception as e:  # noqa: BLE001 - every failure is reported the same way
        signal.alarm(0)
        print("demo: FAILED: %s: %s" % (type(e).__name__, e), file=sys.stderr)
        print("demo: files written so far are in %s" % out, file=sys.stderr)
        return 1
    finally:
        signal.alarm(0)
    write_summary(out, summary, time.monotonic() - started)
    print("\nDemo done in %.0f s. Files in %s:" % (time.monotonic() - started, out))
    with open(os.path.join(out, "SUMMARY.txt")) as f:
        print(f.read())
    return 0


if __name__ == "__main__":
    sys.exit(main())
