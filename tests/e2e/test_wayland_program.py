"""The whole program on a headless sway, as a user runs it: Print and Alt+Print
bound in the compositor to `pixalune --capture ...`, the tray icon clicked through its host on D-Bus,
all held against grim's picture of the output and wl-paste's view of the clipboard;
and the start-up: the line that says what the session lacks, the platform forced."""
import os
import socket
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from waylandsession import WaylandSession  # noqa: E402
from xsession import wait_until  # noqa: E402

PROBE_BIN = os.environ.get("PIXALUNE_WAYLAND_PROBE") or os.path.join(
    os.path.dirname(os.path.abspath(__file__)), "..", "..", "build", "default", "tests", "e2e", "pixalune_wayland_probe")

WIDTH, HEIGHT = 1280, 800
BINDINGS = {
    "Print": "{pixalune} --capture screen",
    "Mod1+Print": "{pixalune} --capture window",
}


def differing(a, b):
    from PIL import ImageChops
    box = ImageChops.difference(a, b).getbbox()
    return box


def session(**kwargs):
    kwargs.setdefault("bindings", BINDINGS)
    kwargs.setdefault("width", WIDTH)
    kwargs.setdefault("height", HEIGHT)
    return WaylandSession(**kwargs)


def new_clipboard_image(s, previous=None, timeout=30):
    """Waits for an image on the clipboard that differs from `previous`."""
    def ready():
        img = s.clipboard_image()
        if img is None or (previous is not None and img.tobytes() == previous.tobytes()):
            return None
        return img
    return wait_until(ready, timeout, "a new image on the clipboard", interval=0.2)


class Pointer:
    """A pointer device of the test's own on the seat: the headless compositor has
    none, and without one no client hears of a pointer, not even of sway's own
    cursor commands. It also drags as a hand does, with motion frames while the
    button is held, which sway's commands do not give."""

    def __init__(self, s):
        probe = s._copy_tool(PROBE_BIN, "wayland_probe")
        self.proc = s.spawn("pointer", [probe, "pointer", "--commands"], stdin=subprocess.PIPE,
                            stdout=subprocess.PIPE)
        self._expect("ready")

    def _expect(self, word):
        line = self.proc.stdout.readline().decode().strip()
        if line != word:
            raise AssertionError("the virtual pointer said %r, not %r" % (line, word))

    def _command(self, line):
        self.proc.stdin.write((line + "\n").encode())
        self.proc.stdin.flush()
        self._expect("done")

    def drag(self, start, end, layout_size):
        """Presses the left button at `start`, moves to `end` and releases it there,
        in layout coordinates."""
        self._command("drag %d %d %d %d %d %d" % (start + end + layout_size))

    def move(self, point, layout_size):
        self._command("move %d %d %d %d" % (point + layout_size))

    def press(self):
        self._command("press")

    def release(self):
        self._command("release")


def main_window(s, proc):
    for w in s.windows(pid=proc.pid):
        if w.get("name") == "Pixalune" and w.get("visible") and w["rect"]["width"] > 100:
            return w
    return None


def full_screen_window(s, proc):
    for w in s.windows(pid=proc.pid):
        if w.get("visible") and w.get("fullscreen_mode"):
            return w
    return None


def read_all(f):
    f.flush()
    f.seek(0)
    return f.read().decode(errors="replace")


class PrintThroughTheCompositorTest(unittest.TestCase):
    def test_print_puts_the_whole_output_on_the_clipboard_and_shows_it_at_scale_1_and_2(self):
        for scale in (1, 2):
            with self.subTest(scale=scale), session(scale=scale) as s:
                # A window of its own, not full screen: the main window shows above it.
                s.show_pattern(geometry="400x300+0+0")
                errors = open(os.path.join(s.tmp, "pixalune.err"), "w+b")
                proc = s.start_pixalune(stderr=errors)
                before = s.stable_screenshot()
                self.assertEqual(before.size, (WIDTH, HEIGHT))
                s.press_key("Print")
                img = new_clipboard_image(s)
                self.assertEqual(img.size, (WIDTH, HEIGHT))
                self.assertIsNone(differing(img, before))
                self.assertIn("image/bmp", s.clipboard_types())
                self.assertEqual(s.clipboard_image("image/bmp").tobytes(), before.tobytes())
                wait_until(lambda: main_window(s, proc), 20, "the main window with the capture")
                self.assertIsNone(proc.poll())
                # One line names what this session lacks: here, a notification-area host;
                # another gives the binding to paste, since no program may take Print.
                # The advice follows the answer of the session bus's attempt to start the
                # desktop portal, which may come after the capture.
                advice = "bindsym Print exec pixalune --capture screen"
                wait_until(lambda: advice in read_all(errors), 30, "the advice to bind Print")
                err = read_all(errors).splitlines()
                self.assertIn("pixalune: Wayland platform, capture: wlr-screencopy-unstable-v1; "
                              "clipboard: wlr-data-control-unstable-v1; tray: none (no StatusNotifierItem "
                              "host: the program runs hidden; Print and pixalune --capture still work)", err)
                self.assertEqual(len([l for l in err if advice in l]), 1, err)

    def test_alt_print_gives_the_focused_windows_frame(self):
        for scale in (1, 2):
            with self.subTest(scale=scale), session(width=640, height=480, scale=scale) as s:
                known = s.show_pattern(title="pixalune-known", geometry="201x151+0+0")
                s.swaymsg("[pid=%d]" % known.pid, "floating", "enable")
                s.swaymsg("[pid=%d]" % known.pid, "move", "position", 40, 30)
                proc = s.start_pixalune()
                s.swaymsg("[pid=%d]" % known.pid, "focus")
                node = wait_until(lambda: (s.focused_window() or {}).get("pid") == known.pid and s.focused_window(),
                                  20, "the known window in front")
                rect, deco = node["rect"], node["deco_rect"]
                box = [scale * v for v in (rect["x"], rect["y"] - deco["height"],
                                           rect["x"] + rect["width"], rect["y"] + rect["height"])]
                before = s.stable_screenshot()
                s.press_key("Print", modifiers=["alt"])
                img = new_clipboard_image(s)
                self.assertEqual(img.size, (box[2] - box[0], box[3] - box[1]))
                self.assertIsNone(differing(img, before.crop(box)))
                self.assertIsNone(proc.poll())


class SelectionTest(unittest.TestCase):
    def select(self, s, proc):
        """`pixalune --capture selection`, as the Selection button; returns the overlay
        as grim sees it once it shows with the pointer where the drag will end."""
        r = s.run([s.pixalune, "--capture", "selection"], check=False, timeout=60)
        self.assertEqual((r.returncode, r.stderr), (0, b""))
        wait_until(lambda: full_screen_window(s, proc), 20, "the selection overlay")
        self.assertIsNone(main_window(s, proc))
        return s.stable_screenshot()

    def captured(self, s, proc, previous, shown, start, end):
        """The new clipboard image, held against grim's picture of the overlay: the
        rectangle between the drag's corners in the output's pixels, the larger
        corner's row and column left out; the main window is back."""
        img = new_clipboard_image(s, previous)
        box = [s.scale * v for v in (min(start[0], end[0]), min(start[1], end[1]),
                                     max(start[0], end[0]), max(start[1], end[1]))]
        self.assertEqual(img.size, (box[2] - box[0], box[3] - box[1]))
        self.assertIsNone(differing(img, shown.crop(box)))
        wait_until(lambda: main_window(s, proc) and not full_screen_window(s, proc), 20,
                   "the main window in place of the overlay")
        return img

    def check_band(self, s, shown, start, corner):
        """Mid-drag, the band complements the overlay's picture on exactly the output
        pixels of its outline, one pixel wide; the press point's row and column are
        left out, as in the capture."""
        left, top = corner[0] * s.scale, corner[1] * s.scale
        right, bottom = start[0] * s.scale - 1, start[1] * s.scale - 1
        middle_x, middle_y = (left + right) // 2, (top + bottom) // 2
        outline = [(left, middle_y), (right, middle_y), (middle_x, top), (middle_x, bottom)]
        plain = [(left - 1, middle_y), (left + 1, middle_y), (right + 1, middle_y),
                 (middle_x, top + 1), (middle_x, bottom - 1), (middle_x, bottom + 1)]

        def drawn():
            during = s.screenshot()
            return all(during.getpixel(p) == tuple(255 - c for c in shown.getpixel(p)) for p in outline) and during
        during = wait_until(drawn, 20, "the band on the output")
        for p in plain:
            self.assertEqual(during.getpixel(p), shown.getpixel(p), "beside the band at %s" % (p,))

    def test_drags_capture_the_frozen_screens_exact_rectangle_and_escape_captures_nothing(self):
        for scale in (1, 2):
            with self.subTest(scale=scale), session(width=640, height=480, scale=scale, tray=True) as s:
                layout = (640 // scale, 480 // scale)
                s.show_pattern(geometry="400x300+0+0")
                pointer = Pointer(s)
                s.hold_keyboard()
                proc = s.start_pixalune()
                (item,) = wait_until(s.tray_items, 30, "the program's tray icon")
                # The usual road: the tray click freezes the screen and shows the main
                # window, whose Selection button shows the frozen picture to drag on.
                start, end = (30, 20), (130, 95)
                s.pointer_move(*end)
                before = s.stable_screenshot()
                s.tray_call(item, "Activate", 600, 10)
                wait_until(lambda: main_window(s, proc), 20, "the main window after activation")
                frozen = new_clipboard_image(s)
                shown = self.select(s, proc)
                # The overlay shows the frozen picture pixel for pixel (the pointer aside).
                diff = differing(shown, before)
                if diff:
                    near = [s.scale * v for v in (end[0] - 32, end[1] - 32, end[0] + 32, end[1] + 32)]
                    self.assertTrue(near[0] <= diff[0] and near[1] <= diff[1] and diff[2] <= near[2]
                                    and diff[3] <= near[3], (diff, near))

                # sway's own cursor commands: no motion reaches a client while the button
                # is held, the end only comes in the release's pointer frame.
                s.pointer_move(*start)
                s.pointer_press()
                s.pointer_move(*end)
                s.pointer_release()
                first = self.captured(s, proc, frozen, shown, start, end)

                # A hand's drag, from the bottom right to the top left past the end and
                # back, the band drawn and erased on the way (the test's own pointer device).
                start, beyond, end = (300, 220), (100, 60), (170, 110)
                s.pointer_move(*end)
                shown = self.select(s, proc)
                pointer.move(start, layout)
                pointer.press()
                pointer.move((200, 140), layout)
                pointer.move(beyond, layout)
                self.check_band(s, shown, start, beyond)
                pointer.move(end, layout)
                pointer.release()
                second = self.captured(s, proc, first, shown, start, end)

                # Escape ends a selection with nothing captured.
                self.select(s, proc)
                wait_until(lambda: (s.focused_window() or {}).get("pid") == proc.pid, 20, "the overlay focused")
                s.press_key("Escape")
                wait_until(lambda: main_window(s, proc) and not full_screen_window(s, proc), 20,
                           "the main window in place of the overlay")
                self.assertEqual(s.clipboard_image().tobytes(), second.tobytes())
                self.assertIsNone(proc.poll())


class CaptureCommandTest(unittest.TestCase):
    def test_without_a_running_copy_one_line_and_status_1(self):
        with session(width=640, height=480) as s:
            start = time.monotonic()
            r = s.run([s.pixalune, "--capture", "screen"], check=False, timeout=30)
            self.assertEqual(r.returncode, 1)
            lines = r.stderr.decode().splitlines()
            self.assertEqual(len(lines), 1, lines)
            self.assertTrue(lines[0].startswith("pixalune: Pixalune is not running"), lines[0])
            self.assertIn(s.capture_socket, lines[0])
            self.assertLess(time.monotonic() - start, 10)

    def test_a_peer_of_another_user_is_refused_and_the_program_goes_on(self):
        with session(width=640, height=480) as s:
            s.show_pattern()
            proc = s.start_pixalune()
            # This test runs as root: another user than the session's.
            peer = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            peer.settimeout(20)
            peer.connect(s.capture_socket)
            try:
                peer.sendall(b"capture screen\n")
            except BrokenPipeError:
                pass  # refused before it read: the answer is still there to read
            reply = b""
            while not reply.endswith(b"\n"):
                try:
                    chunk = peer.recv(64)
                except ConnectionResetError:
                    break
                if not chunk:
                    break
                reply += chunk
            peer.close()
            self.assertEqual(reply, b"refused\n")
            self.assertIsNone(s.clipboard_image())
            self.assertIsNone(main_window(s, proc))
            before = s.stable_screenshot()
            s.press_key("Print")
            self.assertIsNone(differing(new_clipboard_image(s), before))


class TrayTest(unittest.TestCase):
    def test_activation_shows_the_window_and_the_context_request_the_exit_panel(self):
        with session(width=640, height=480, tray=True) as s:
            s.show_pattern(geometry="400x300+0+0")
            proc = s.start_pixalune()
            (item,) = wait_until(s.tray_items, 30, "the program's tray icon")
            self.assertIsNone(main_window(s, proc))
            s.tray_call(item, "Activate", 600, 10)
            window = wait_until(lambda: main_window(s, proc), 20, "the main window after activation")
            self.assertTrue(window["visible"])
            s.tray_call(item, "ContextMenu", 600, 10)
            wait_until(lambda: full_screen_window(s, proc), 20, "the frozen screen with the exit panel")
            self.assertIsNone(proc.poll())


class PlatformChoiceTest(unittest.TestCase):
    def test_the_environment_forces_a_platform_and_a_wrong_word_is_one_line(self):
        with session(width=640, height=480) as s:
            r = s.run([s.pixalune], env=dict(s.env, PIXALUNE_PLATFORM="x11", DISPLAY=""), check=False, timeout=30)
            self.assertEqual((r.returncode, r.stderr.decode()),
                             (1, "pixalune: cannot open the X11 display ''; Pixalune needs an X11 "
                                 "or a Wayland session\n"))
            r = s.run([s.pixalune], env=dict(s.env, PIXALUNE_PLATFORM="mir"), check=False, timeout=30)
            self.assertEqual((r.returncode, r.stderr.decode()),
                             (2, "pixalune: unknown platform 'mir' in PIXALUNE_PLATFORM (x11 or wayland)\n"))
            # The command line wins over the environment.
            r = s.run([s.pixalune, "--platform", "x11"], env=dict(s.env, PIXALUNE_PLATFORM="wayland", DISPLAY=""),
                      check=False, timeout=30)
            self.assertEqual(r.returncode, 1)
            self.assertIn("cannot open the X11 display", r.stderr.decode())


if __name__ == "__main__":
    unittest.main()
