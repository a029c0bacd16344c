#!/usr/bin/env python3
"""Soak: 1,000 Print Screen captures, 100 saves in each of the five formats through
the real save dialog, on a private Xvfb display, in one bounded run.

Every other capture is saved (the filters in turn: JPG 100, JPG 75, BMP, GIF, PNG),
the others are dismissed with Minimize. Checked along the way: each capture shows
the main window; every 50th capture's clipboard image is the screen; each saved
file decodes to the screen (BMP, PNG exact, GIF its web-palette colours, JPEG with
its quality's tables and no further from the screen than libjpeg's own); no other
window of the program appears (no error box). At the end every file is decoded
again (none lost or truncated) and the program's resident memory (VmRSS) after
the loop is compared with the one after the first 50 captures: within 10%.

Minimize gives back the memory kept for the next save or paste, so every 50th
capture is sampled twice: before Minimize, once the capture has made its save
buffers ready (the figure the growth check compares), and after it (which must be
lower: the kept buffers went back to the system).

By the 50th capture everything the program keeps for reuse exists and has been
written once, so that what the comparison sees is growth, not kept memory arriving
late: both shared-memory segments the screen is read into (captures alternate
between them, and the clipboard is read whole after captures 1 and 2), the buffer
another program's paste is written into, and every save format's buffers (25
saves, each format five times). Each sample also splits the resident memory into
anonymous, file-backed and shared pages.

Usage: tests/soak/soak.py [--captures 1000] [--size 1920x1080] [--report FILE]
Exit status 0 when every check passed.
"""
import argparse
import json
import os
import signal
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "e2e"))
from image_checks import CheckFailed, check_saved  # noqa: E402
from xsession import SAVE_FILTERS, XSession  # noqa: E402

BASELINE_AFTER = 50        # captures before the reference memory figure
RSS_TOLERANCE = 0.10       # growth allowed after the loop
CLIPBOARD_CHECK_EVERY = 50
CLIPBOARD_CHECK_FIRST = 2  # captures whose clipboard is read at once: one per segment
TIME_LIMIT = 45 * 60       # seconds for the whole soak
SETTLE_LIMIT = 5.0         # seconds a sample waits at most for the memory to stop growing


def resident_kib(pid):
    """VmRSS and its anonymous, file-backed and shared parts, in KiB."""
    fields = {}
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            name, _, value = line.partition(":")
            if name in ("VmRSS", "RssAnon", "RssFile", "RssShmem"):
                fields[name] = int(value.split()[0])
    return fields


class OutOfTime(Exception):
    pass


def settled_resident_kib(pid):
    """VmRSS once the save buffers are there: they are made ready shortly after the
    capture shows (Minimize gave the last ones back), so it has grown from its figure
    when the window showed and then stopped growing. Bounded by SETTLE_LIMIT: the
    figure then, in case they were made before the window was seen."""
    deadline = time.monotonic() + SETTLE_LIMIT
    shown = kib = resident_kib(pid)
    grown = False
    while time.monotonic() < deadline:
        time.sleep(0.25)
        again = resident_kib(pid)
        if grown and again["VmRSS"] <= kib["VmRSS"]:
            return again
        grown = grown or again["VmRSS"] > shown["VmRSS"]
        kib = again
    return kib


def on_alarm(signum, frame):
    raise OutOfTime("the soak took longer than %d seconds" % TIME_LIMIT)


def on_stop(signum, frame):
    raise KeyboardInterrupt()


def check_no_other_window(x, proc, when):
    others = x.other_windows(proc)
    if others:
        names = ", ".join(repr(x.window_name(w)) for w in others)
        raise AssertionError("unexpected window of the program %s: %s" % (when, names))
    if proc.poll() is not None:
        raise AssertionError("the program ended %s (code %s)" % (when, proc.returncode))


def soak(args, figures, log):
    width, height = (int(v) for v in args.size.split("x"))
    saves_per_format = args.captures // 2 // len(SAVE_FILTERS)
    with XSession(width=width, height=height, depth=24, tray=True) as x:
        x.show_pattern()
        err_path = os.path.join(x.tmp, "pixalune-stderr.txt")
        with open(err_path, "w") as err:
            proc = x.start_pixalune(stderr=err)
        x.xdotool("mousemove", 5, height - 5)
        screen = x.stable_screenshot()
        out = os.path.join(x.tmp, "s")
        os.makedirs(out)
        saved = []       # (path, format, quality)
        samples = []     # (captures so far, VmRSS KiB), before Minimize
        minimized = []   # (captures so far, VmRSS KiB), after Minimize
        parts = []       # (captures so far, anonymous, file-backed, shared KiB)
        started = time.monotonic()
        save_seconds = capture_seconds = 0.0
        for i in range(1, args.captures + 1):
            t0 = time.monotonic()
            main = x.press_print(proc)
            sampled = i % 50 == 0
            if sampled:
                kib = settled_resident_kib(proc.pid)
                samples.append((i, kib["VmRSS"]))
                parts.append((i, kib["RssAnon"], kib["RssFile"], kib["RssShmem"]))
            if i <= CLIPBOARD_CHECK_FIRST or i % CLIPBOARD_CHECK_EVERY == 0:
                image = x.clipboard_image()
                if image is None or image.tobytes() != screen.tobytes():
                    raise AssertionError("capture %d: the clipboard does not hold the screen" % i)
            if i % 2 == 0 and len(saved) < saves_per_format * len(SAVE_FILTERS):
                index, ext, fmt, quality = SAVE_FILTERS[len(saved) % len(SAVE_FILTERS)]
                name = os.path.join(out, "%04d" % i)
                target = name + ext
                x.save_through_dialog(proc, main, name, index, target)
                check_no_other_window(x, proc, "after saving %s" % target)
                check_saved(target, screen, fmt, quality)
                saved.append((target, fmt, quality))
                x.minimize_after_save(proc)
                save_seconds += time.monotonic() - t0
            else:
                check_no_other_window(x, proc, "after capture %d" % i)
                x.minimize_after_capture(proc)
                capture_seconds += time.monotonic() - t0
            if sampled:
                after = resident_kib(proc.pid)["VmRSS"]
                minimized.append((i, after))
                log("  %4d captures, %3d saves, VmRSS %6d KiB (anonymous %6d, files %6d, shared %6d), "
                    "%6d KiB after Minimize, %4.0f s" % (i, len(saved), kib["VmRSS"], kib["RssAnon"], kib["RssFile"],
                                                        kib["RssShmem"], after, time.monotonic() - started))
        loop_seconds = time.monotonic() - started
        check_no_other_window(x, proc, "after the loop")

        # No file lost or truncated: every one is there and decodes whole.
        t0 = time.monotonic()
        for path, fmt, quality in saved:
            if not os.path.exists(path):
                raise AssertionError("%s is gone" % path)
            check_saved(path, screen, fmt, quality, exact=False)
        verify_seconds = time.monotonic() - t0
        sizes = {}
        for path, fmt, quality in saved:
            key = fmt if quality is None else "%s q%d" % (fmt, quality)
            sizes.setdefault(key, []).append(os.path.getsize(path))
        with open(err_path) as f:
            stderr_lines = f.read().splitlines()

    baseline = dict(samples)[BASELINE_AFTER]
    final = samples[-1][1]
    figures.update({
        "screen": args.size,
        "captures": args.captures,
        "saves": {k: len(v) for k, v in sizes.items()},
        "file_bytes": {k: [min(v), max(v)] for k, v in sizes.items()},
        "rss_kib_after_%d" % BASELINE_AFTER: baseline,
        "rss_kib_after_loop": final,
        "rss_growth": (final - baseline) / baseline,
        "rss_kib_samples": samples,
        "rss_kib_after_minimize_samples": minimized,
        "rss_kib_anonymous_file_shared_samples": parts,
        "loop_seconds": round(loop_seconds, 1),
        "mean_capture_cycle_s": round(capture_seconds / max(1, args.captures - len(saved)), 3),
        "mean_save_cycle_s": round(save_seconds / max(1, len(saved)), 3),
        "final_decode_seconds": round(verify_seconds, 1),
        "stderr_lines": stderr_lines,
    })
    if len(saved) != saves_per_format * len(SAVE_FILTERS):
        raise AssertionError("%d saves instead of %d" % (len(saved), saves_per_format * len(SAVE_FILTERS)))
    not_released = [(i, kept, after) for (i, kept), (_, after) in zip(samples, minimized) if after >= kept]
    if not_released:
        raise AssertionError("Minimize gave no memory back (captures, KiB before, KiB after): %s" % not_released)
    if abs(final - baseline) > RSS_TOLERANCE * baseline:
        raise AssertionError("VmRSS %d KiB after the loop, %d KiB after %d captures: %+.1f%%, over %d%%"
                             % (final, baseline, BASELINE_AFTER, 100.0 * (final - baseline) / baseline,
                                100 * RSS_TOLERANCE))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--captures", type=int, default=1000)
    parser.add_argument("--size", default="1920x1080")
    parser.add_argument("--report", default=None, help="write the figures as JSON to this file")
    args = parser.parse_args()
    if args.captures < BASELINE_AFTER or args.captures % BASELINE_AFTER:
        parser.error("--captures must be a multiple of %d" % BASELINE_AFTER)

    signal.signal(signal.SIGALRM, on_alarm)
    signal.signal(signal.SIGTERM, on_stop)
    signal.signal(signal.SIGHUP, on_stop)
    signal.alarm(TIME_LIMIT)

    def log(text):
        print(text, flush=True)

    figures = {}
    log("Soak: %d Print Screen captures, %d saves per format, screen %s" %
        (args.captures, args.captures // 2 // len(SAVE_FILTERS), args.size))
    status = 0
    try:
        soak(args, figures, log)
    except KeyboardInterrupt:
        log("soak: interrupted; everything it started has been stopped")
        status = 130
    except (AssertionError, CheckFailed, OutOfTime, OSError) as e:
        log("soak: FAILED: %s" % e)
        status = 1
    finally:
        signal.alarm(0)
    if figures:
        log("VmRSS after %d captures: %d KiB; after the loop: %d KiB (%+.1f%%)" % (
            BASELINE_AFTER, figures["rss_kib_after_%d" % BASELINE_AFTER], figures["rss_kib_after_loop"],
            100 * figures["rss_growth"]))
        log("saves: %s; every file decoded again at the end (%.1f s)" % (
            ", ".join("%s %d" % kv for kv in figures["saves"].items()), figures["final_decode_seconds"]))
        log("loop %.0f s: capture + Minimize %.2f s, capture + save through the dialog + Minimize %.2f s" % (
            figures["loop_seconds"], figures["mean_capture_cycle_s"], figures["mean_save_cycle_s"]))
        log("program's standard error: %s" % (figures["stderr_lines"] or "empty"))
        if args.report:
            os.makedirs(os.path.dirname(os.path.abspath(args.report)), exist_ok=True)
            with open(args.report, "w") as f:
                json.dump(figures, f, indent=1)
            log("figures written to %s" % args.report)
    if status == 0:
        log("soak: passed")
    return status


if __name__ == "__main__":
    sys.exit(main())
