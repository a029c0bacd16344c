"""Capture end to end: the hotkeys grab the real screen of a private Xvfb display,
and other programs read the capture back from the clipboard."""
import os
import select
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xsession import E2E_TOOL, XSession, wait_until  # noqa: E402

WIDTH, HEIGHT = 640, 480
HELD_LINES = [
    "pixalune: Print is held by another program; the hotkey will not work",
    "pixalune: no global shortcut for Print here; bind Print in the desktop's keyboard settings to "
    "\"pixalune --capture screen\"",
    "pixalune: Alt+Print is held by another program; the hotkey will not work",
]


class NoShmSession(XSession):
    """A session whose server lacks MIT-SHM, so the program reads through the connection."""

    def _start_xvfb(self):
        real = subprocess.Popen

        def popen(argv, *args, **kwargs):
            if argv and argv[0] == "Xvfb":
                argv = list(argv) + ["-extension", "MIT-SHM"]
            return real(argv, *args, **kwargs)

        subprocess.Popen = popen
        try:
            super()._start_xvfb()
        finally:
            subprocess.Popen = real


def differing(a, b):
    """Points where two pictures of the same size differ."""
    pa, pb = a.load(), b.load()
    return [(px, py) for py in range(a.size[1]) for px in range(a.size[0]) if pa[px, py] != pb[px, py]]


def new_clipboard_image(x, previous=None, mime="image/png"):
    """Waits for an image on the clipboard that differs from `previous`."""
    def ready():
        try:
            img = x.clipboard_image(mime)
        except Exception:  # the previous owner may still answer, with its own data
            return None
        if img is None or (previous is not None and img.tobytes() == previous.tobytes()):
            return None
        return img
    return wait_until(ready, 30, "a new image on the clipboard", interval=0.2)


class PrintScreenTest(unittest.TestCase):
    def check_print_gives_the_screen(self, session, check_server=None):
        with session as x:
            if check_server:
                check_server(x)
            x.show_pattern()
            proc = x.start_pixalune()
            # Another program owns the clipboard last: the capture must still replace it.
            owner = x.spawn("xclip", ["xclip", "-selection", "clipboard", "-i"], stdin=subprocess.PIPE)
            owner.stdin.write(b"text of another program")
            owner.stdin.close()
            wait_until(lambda: x.run(["xclip", "-o", "-selection", "clipboard"], check=False).stdout
                       == b"text of another program", 20, "the other program's text on the clipboard")
            x.xdotool("mousemove", 30, 30)
            before = x.stable_screenshot()
            x.xdotool("key", "Print")
            png = new_clipboard_image(x)
            # It lost the clipboard to the capture and ended by itself.
            wait_until(lambda: owner.poll() is not None, 20, "the other clipboard owner to let go")
            self.assertEqual(png.size, (WIDTH, HEIGHT))
            diff = differing(png, before)
            self.assertEqual(diff[:10], [], "%d pixels differ from the screen" % len(diff))
            targets = x.clipboard_targets()
            self.assertIn("image/png", targets)
            self.assertIn("image/bmp", targets)
            bmp = x.clipboard_image("image/bmp")
            self.assertIsNotNone(bmp)
            self.assertEqual(bmp.tobytes(), before.tobytes())
            wait_until(lambda: x.main_window(proc), 20, "the main window to show")
            self.assertIsNone(proc.poll())

    def test_print_at_depth_24_puts_the_exact_screen_on_the_clipboard(self):
        self.check_print_gives_the_screen(XSession(width=WIDTH, height=HEIGHT, depth=24))

    def test_print_at_depth_16_puts_the_exact_screen_on_the_clipboard(self):
        self.check_print_gives_the_screen(XSession(width=WIDTH, height=HEIGHT, depth=16))

    def test_print_without_shared_memory_reads_through_the_connection(self):
        def without_shm(x):
            extensions = x.run(["xdpyinfo", "-queryExtensions"], check=False).stdout.decode()
            self.assertNotIn("MIT-SHM", extensions)
        self.check_print_gives_the_screen(NoShmSession(width=WIDTH, height=HEIGHT, depth=24), without_shm)


class ClipboardCopyTest(unittest.TestCase):
    def test_inverting_the_held_image_leaves_the_pasted_capture_as_it_was(self):
        with XSession(width=WIDTH, height=HEIGHT, depth=24) as x:
            x.show_pattern()
            proc = x.start_pixalune()
            x.xdotool("mousemove", 30, 30)
            before = x.stable_screenshot()
            x.xdotool("key", "Print")
            captured = new_clipboard_image(x)
            window = wait_until(lambda: x.main_window(proc), 20, "the main window to show")
            shown = x.stable_screenshot()
            gx, gy, _, _ = x.window_geometry(window)
            # Inverser, from its design place scaled by 480 / 600.
            x.xdotool("mousemove", "--sync", gx + 447, gy + 146)
            x.xdotool("click", 1)
            wait_until(lambda: x.screenshot().getpixel((gx + 10, gy + 10)) != shown.getpixel((gx + 10, gy + 10)),
                       20, "the held image to be inverted on the screen")
            self.assertEqual(x.clipboard_image().tobytes(), captured.tobytes())
            self.assertEqual(captured.tobytes(), before.tobytes())


class AltPrintTest(unittest.TestCase):
    def check_alt_print_gives_the_frame(self, x, proc, window):
        fx, fy, fw, fh = x.frame_geometry(window)
        before = x.stable_screenshot()
        previous = x.clipboard_image()
        x.xdotool("key", "alt+Print")
        img = new_clipboard_image(x, previous)
        self.assertEqual(img.size, (fw, fh))
        want = before.crop((fx, fy, fx + fw, fy + fh))
        self.assertEqual(differing(img, want)[:10], [])
        self.assertIsNone(proc.poll())
        return img

    def test_alt_print_gives_the_frame_of_the_active_window(self):
        with XSession(width=WIDTH, height=HEIGHT, depth=24) as x:
            x.show_pattern()
            x.show_pattern(title="pixalune-known", geometry="201x151+120+90")
            window = x.find_windows(name="pixalune-known", visible=True)[0]
            proc = x.start_pixalune()
            x.xdotool("windowactivate", "--sync", window)
            wait_until(lambda: x.xdotool("getactivewindow", check=False) == str(window), 10, "the known window in front")
            img = self.check_alt_print_gives_the_frame(x, proc, window)
            cx, cy, _, _ = x.window_geometry(window)
            fx, fy, _, _ = x.frame_geometry(window)
            # The known picture's own top-left pixel, just inside the decorations.
            self.assertEqual(img.getpixel((cx - fx, cy - fy)), (1, 2, 3))
            # Then the program's own decorated window, in front after Print.
            x.xdotool("key", "Print")
            main = wait_until(lambda: x.main_window(proc), 20, "the main window to show")
            wait_until(lambda: x.xdotool("getactivewindow", check=False) == str(main), 10, "the main window in front")
            fx, fy, fw, fh = x.frame_geometry(main)
            _, _, cw, ch = x.window_geometry(main)
            self.assertGreater(fw * fh, cw * ch, "the main window has no decorations to include")
            self.check_alt_print_gives_the_frame(x, proc, main)

    def test_alt_print_without_window_manager_gives_the_whole_screen(self):
        with XSession(width=WIDTH, height=HEIGHT, depth=24, window_manager=False, tray=False) as x:
            x.show_pattern()
            proc = x.start_pixalune()
            before = x.stable_screenshot()
            x.xdotool("key", "alt+Print")
            img = new_clipboard_image(x)
            self.assertEqual(img.size, (WIDTH, HEIGHT))
            self.assertEqual(differing(img, before)[:10], [])
            self.assertIsNone(proc.poll())


class CursorTest(unittest.TestCase):
    def test_ticked_option_draws_the_pointer_where_it_is(self):
        with XSession(width=WIDTH, height=HEIGHT, depth=24) as x:
            x.show_pattern()
            proc = x.start_pixalune()
            x.xdotool("key", "Print")
            first = new_clipboard_image(x)
            window = wait_until(lambda: x.main_window(proc), 20, "the main window to show")
            gx, gy, _, _ = x.window_geometry(window)
            # The check box's centre, from its design place scaled by 480 / 600.
            x.xdotool("mousemove", "--sync", gx + 428, gy + 121, "click", 1)
            x.xdotool("mousemove", "--sync", 30, 30)
            before = x.stable_screenshot()
            x.xdotool("key", "Print")
            img = new_clipboard_image(x, previous=first)
            diff = differing(img, before)
            self.assertTrue(diff, "the pointer is not in the capture")
            xs = [p[0] for p in diff]
            ys = [p[1] for p in diff]
            # Within a cursor's size of the pointer, whatever its hotspot.
            self.assertTrue(30 - 32 <= min(xs) and max(xs) < 30 + 32, (min(xs), max(xs)))
            self.assertTrue(30 - 32 <= min(ys) and max(ys) < 30 + 32, (min(ys), max(ys)))


class ClipboardOwners:
    """Who takes the clipboard, as the server reports it, in its order."""

    def __init__(self, x):
        self.proc = x.spawn("clipboard-owners", [E2E_TOOL, "clipboard-owners"], stdout=subprocess.PIPE)
        self.owners = []
        self._pending = b""
        wait_until(lambda: self._read() or "ready" in self.owners, 20, "the clipboard watcher to be ready")
        self.owners.remove("ready")

    def _read(self):
        while select.select([self.proc.stdout], [], [], 0)[0]:
            chunk = os.read(self.proc.stdout.fileno(), 4096)
            if not chunk:
                break
            self._pending += chunk
        *lines, self._pending = self._pending.split(b"\n")
        self.owners += [line.decode().split()[-1] for line in lines]
        return False

    def until(self, condition, what):
        return wait_until(lambda: self._read() or condition(self.owners), 30, what)


class LongPressTest(unittest.TestCase):
    def test_print_held_down_captures_once_and_never_the_window_it_shows(self):
        with XSession(width=WIDTH, height=HEIGHT, depth=24) as x:
            x.show_pattern()
            proc = x.start_pixalune()
            # Repeats begin 200 ms into a press, then come every 25 ms.
            x.run(["xset", "r", "on", "r", "rate", "200", "40"])
            before = x.stable_screenshot()
            owners = ClipboardOwners(x)
            x.xdotool("keydown", "Print")
            try:
                wait_until(lambda: x.main_window(proc), 20, "the main window to show")
                # The press itself, as a user holding the key a little long: well past the
                # first repeats, with the capture's window already on the screen.
                time.sleep(0.6)
            finally:
                x.xdotool("keyup", "Print")
            program = owners.until(lambda seen: seen, "the capture on the clipboard")[0]
            # The capture is the screen as it was, without the window it then showed.
            self.assertEqual(differing(new_clipboard_image(x), before)[:10], [])
            # Another program takes the clipboard after the key is up: every capture the
            # press made has been reported before its turn.
            x.set_clipboard_text("after the press")
            owners.until(lambda seen: seen[-1] != program, "the other program's turn on the clipboard")
            self.assertEqual(owners.owners[:-1], [program], "one press, one capture")
            self.assertIsNone(proc.poll())


class HeldPrintTest(unittest.TestCase):
    def test_print_held_elsewhere_gives_one_line_per_combination_and_the_program_goes_on(self):
        with XSession(width=WIDTH, height=HEIGHT, depth=24) as x:
            holder = x.spawn("keygrab", [E2E_TOOL, "keygrab", "hold"])
            wait_until(x.print_key_grabbed, 20, "the other client to hold Print")
            err_path = os.path.join(x.tmp, "pixalune-stderr.txt")
            with open(err_path, "w") as err:
                proc = x.start_pixalune(stderr=err)

            def lines():
                with open(err_path) as f:
                    return [l for l in f.read().splitlines() if l.startswith("pixalune:")]
            wait_until(lambda: len(lines()) >= len(HELD_LINES), 20, "the lines on standard error")
            self.assertEqual(lines(), HELD_LINES)
            # Nothing in the window: no dialog, no window shown.
            x.stable_screenshot()
            self.assertIsNone(x.main_window(proc))
            self.assertIsNone(proc.poll())
            # Still working: the tray icon shows the main window.
            x.end(holder)
            _, ix, iy = wait_until(lambda: x.tray_icon(proc), 20, "the tray icon")
            x.xdotool("mousemove", "--sync", ix, iy, "click", 1)
            wait_until(lambda: x.main_window(proc), 20, "the main window after a tray click")
            self.assertEqual(lines(), HELD_LINES)


if __name__ == "__main__":
    unittest.main()
