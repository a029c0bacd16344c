"""The whole program on a real KWin (headless, software rendering), as a user of KDE
Plasma meets it, with the program's desktop entry installed as an install writes it:
the whole screen through KDE's portal, held against KWin's own screenshot; the main
window's picture read back from the screen; the active window through KWin's
screenshot interface, cut to the window and its frame; a drag over the screen frozen
through the portal; Print bound as a command shortcut in KDE's own settings;
and the capture command answered at once while one of the program's message boxes is
open, which a failure of the portal (the Pictures folder it saves into removed) opens."""
import os
import shutil
import sys
import time
import unittest

from PIL import ImageChops

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from kdesession import KdeSession, missing_packages  # noqa: E402
from test_gnome_desktop import capture_command, find_picture, finished  # noqa: E402
from test_wayland_program import differing, new_clipboard_image  # noqa: E402
from xsession import wait_until  # noqa: E402

MISSING = missing_packages()
SKIP_REASON = "KDE tier: not installed: %s (scripts/install-deps.sh installs them)" % ", ".join(MISSING)
MISSING_PLASMA = missing_packages(plasma=True)
SKIP_PLASMA = "KDE tier: not installed: %s (scripts/install-deps.sh installs them)" % ", ".join(MISSING_PLASMA)

# The translucent rounded corners of a window frame, at most, in pixels.
CORNER = 4

NO_PICTURES = "le dossier Images de l'utilisateur (~/Pictures) doit exister"


def shown_in_main_window(s, picture, timeout=60):
    """Where the main window shows the picture once it does (the picture's own place,
    the top-left corner of the screen, left out)."""
    def placed():
        places = [p for p in find_picture(s.stable_screenshot(), picture) if p != (0, 0)]
        return places[0] if len(places) == 1 else None
    return wait_until(placed, timeout, "the main window showing the capture", interval=0.2)


def portal_files(s):
    return os.listdir(os.path.join(s.env["HOME"], "Pictures"))


@unittest.skipIf(MISSING, SKIP_REASON)
class KdeDesktopTest(unittest.TestCase):
    """One KWin session with the known picture full screen and the program running;
    the tests share it, in order."""

    @classmethod
    def setUpClass(cls):
        started = time.monotonic()
        # Print bound as a user binds a command in System Settings › Shortcuts.
        cls.s = s = KdeSession(bindings={"Print": "{pixalune} --capture screen"})
        s.start()
        cls.addClassCleanup(s.stop)
        s.pattern = s.show_pattern()
        s.errors = open(os.path.join(s.tmp, "pixalune.err"), "w+b")
        cls.addClassCleanup(s.errors.close)
        s.proc = s.start_pixalune(stderr=s.errors)
        # The pointer where no window of the program will be: KDE's portal draws it.
        s.pointer_move(1200, 40)
        s.bare = s.stable_screenshot()
        print("KDE session and program ready in %.1f s" % (time.monotonic() - started), file=sys.stderr)

    def test_1_the_whole_screen_equals_kwins_own_screenshot(self):
        s = self.s
        reference = s.screenshot(cursor=True)
        self.assertEqual(finished(capture_command(s, "screen"), 60), (0, ""))
        img = new_clipboard_image(s, timeout=60)
        self.assertEqual(img.size, (s.width, s.height))
        self.assertIsNone(differing(img, reference))
        # The portal's file in ~/Pictures is not left behind.
        wait_until(lambda: not portal_files(s), 20, "the portal's file to be removed")
        self.__class__.first = img

    def test_2_the_main_window_shows_the_capture_opaque_and_exact(self):
        s = self.s
        shown = s.stable_screenshot()
        x, y = shown_in_main_window(s, self.first)
        box = (x, y, x + 600, y + 400)
        self.assertIsNone(differing(shown.crop(box), self.first.crop((0, 0, 600, 400))))

    def test_3_the_active_window_is_cut_to_its_frame_without_the_shadow(self):
        s = self.s
        previous = s.clipboard_image()
        shown = s.stable_screenshot()
        self.assertEqual(finished(capture_command(s, "window"), 60), (0, ""))
        img = new_clipboard_image(s, previous, timeout=60)
        width, height = img.size
        # The main window is active: its picture is the screen's at one place, around
        # the capture the window shows, found by its inside (the frame's rounded top
        # corners are translucent, drawn over the desktop on the screen).
        inside = img.crop((CORNER, CORNER, width - CORNER, height - CORNER))
        places = find_picture(shown, inside, width=inside.size[0], height=inside.size[1])
        self.assertEqual(len(places), 1, places)
        left, top = places[0][0] - CORNER, places[0][1] - CORNER
        right, bottom = left + width, top + height
        # Exactly the frame KWin gives the program's window: no more, no less.
        self.assertEqual(s.active_frame(), ((left, top, width, height), "Pixalune"))
        inner_x, inner_y = shown_in_main_window(s, self.first)
        self.assertTrue(left <= inner_x and top < inner_y and inner_x + 600 <= right and inner_y + 400 <= bottom,
                        ((left, top, right, bottom), (inner_x, inner_y)))
        # Pixel for pixel but for those corners: no shadow margin, drawn black or not.
        diff = ImageChops.difference(img, shown.crop((left, top, right, bottom))).convert("L")
        for i, value in enumerate(diff.getdata()):
            if value:
                x, y = i % width, i // width
                self.assertTrue(y < CORNER and (x < CORNER or x >= width - CORNER), (x, y))

    def test_4_with_a_message_box_open_the_command_is_answered_at_once(self):
        s = self.s
        pictures = os.path.join(s.env["HOME"], "Pictures")
        shutil.rmtree(pictures)
        before = s.stable_screenshot()
        code, text = finished(capture_command(s, "screen"), 60)
        self.assertEqual(code, 1)
        self.assertIn(NO_PICTURES, text)
        wait_until(lambda: s.screenshot().tobytes() != before.tobytes(), 30, "the program's error box")
        for expected in ("failed", "done"):
            with self.subTest(expected):
                if expected == "done":
                    os.mkdir(pictures)
                    os.chown(pictures, s.user.pw_uid, s.user.pw_gid)
                started = time.monotonic()
                code, text = finished(capture_command(s, "screen"), 30)
                took = time.monotonic() - started
                if expected == "failed":
                    self.assertEqual(code, 1)
                    self.assertIn(NO_PICTURES, text)
                else:
                    self.assertEqual((code, text), (0, ""))
                print("capture command with a box open: %s in %.1f s" % (expected, took), file=sys.stderr)
                self.assertIsNone(s.proc.poll())

    def test_5_a_drag_over_the_frozen_screen_captures_its_exact_rectangle(self):
        s = self.s
        previous = s.clipboard_image()
        s.pointer_move(1200, 1000)
        live = s.stable_screenshot()
        self.assertEqual(finished(capture_command(s, "selection"), 60), (0, ""))
        # The overlay shows the screen frozen through the portal (the program's own
        # window hidden first): once shown, the screen no longer follows the desktop
        # under it, here the known picture's window closed.
        frozen = s.wait_for_change(live, what="the overlay over the frozen screen")
        s.end(s.pattern)
        s.pattern = None
        self.assertIsNone(differing(s.stable_screenshot(), frozen))
        start, end = (140, 90), (500, 300)
        s.drag(start, end)
        img = new_clipboard_image(s, previous, timeout=60)
        self.assertIsNone(differing(img, frozen.crop(start + end)))
        # And the frozen screen is the desktop's: the known picture at that place.
        self.assertIsNone(differing(img, s.bare.crop(start + end)))

    def test_6_print_through_a_kde_command_shortcut_captures_the_screen(self):
        s = self.s
        previous = s.clipboard_image()
        s.stable_screenshot()
        reference = s.screenshot(cursor=True)
        s.press_key("Print")
        img = new_clipboard_image(s, previous, timeout=60)
        self.assertIsNone(differing(img, reference))
        self.assertIsNone(s.proc.poll())

def program_icon(screen, top):
    """The middle of the program's icon (a blue square) below the row `top`, or None."""
    found = [(x, y) for y in range(top, screen.size[1]) for x in range(screen.size[0])
             if (lambda r, g, b: b > 200 and r < 80 and g < 80)(*screen.getpixel((x, y)))]
    if len(found) < 100:
        return None
    xs, ys = [p[0] for p in found], [p[1] for p in found]
    return (min(xs) + max(xs)) // 2, (min(ys) + max(ys)) // 2


@unittest.skipIf(MISSING_PLASMA, SKIP_PLASMA)
class PlasmaTrayTest(unittest.TestCase):
    """Plasma's own shell, its panel at the bottom of the screen with the system tray."""

    PANEL = 64  # the panel's height at most, in pixels
    TOOLTIP = 150  # the height of the icon's tooltip above the panel, at most

    @classmethod
    def setUpClass(cls):
        started = time.monotonic()
        cls.s = s = KdeSession()
        s.start()
        cls.addClassCleanup(s.stop)
        s.start_plasma()
        s.proc = s.start_pixalune()
        print("Plasma and program ready in %.1f s" % (time.monotonic() - started), file=sys.stderr)

    def test_the_icon_in_plasmas_tray_captures_the_screen_and_shows_it(self):
        s = self.s
        top = s.height - self.PANEL
        wait_until(lambda: s.tray_watcher("RegisteredStatusNotifierItems") not in (None, "@as []"), 60,
                   "the program's item in the tray's register")
        icon = wait_until(lambda: program_icon(s.stable_screenshot(), top), 60, "the program's icon in the panel",
                          interval=0.5)
        s.pointer_move(*icon)
        reference = s.stable_screenshot()
        s.click(*icon)
        img = new_clipboard_image(s, timeout=60)
        self.assertEqual(img.size, (s.width, s.height))
        # The screen as it was, above the panel (whose clock may turn a minute) and
        # the icon's tooltip over it (which shows or not as the pointer rests there).
        above = (0, 0, s.width, top - self.TOOLTIP)
        self.assertIsNone(differing(img.crop(above), reference.crop(above)))
        # And the main window shows it.
        self.assertTrue(find_picture(s.stable_screenshot(), img.crop((0, 0, 600, 64))))
        self.assertIsNone(s.proc.poll())


if __name__ == "__main__":
    unittest.main()
