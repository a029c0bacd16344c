"""The whole program on a real GNOME Shell (headless, software rendering), as a new
user meets it: the desktop's question before the first capture, answered Allow in one
session and Deny in another; a window chosen in the desktop's own dialog; then, allowed, the whole screen, the main window's
picture, Print through a custom shortcut of the desktop's own settings and a
selection (from the capture command and from the Selection button), each held
against the shell's own screenshot; and the capture command answered at once while
one of the program's message boxes is open."""
import os
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from gnomesession import GnomeSession, missing_packages  # noqa: E402
from test_wayland_program import differing, new_clipboard_image, read_all  # noqa: E402
from xsession import E2E_TOOL, wait_until  # noqa: E402

MISSING = missing_packages()
SKIP_REASON = "GNOME Shell tier: not installed: %s (scripts/install-deps.sh installs them)" % ", ".join(MISSING)

REFUSED = "Le bureau a refusé la capture d'écran"
# The buttons of GNOME's screenshot dialog, on a 1280x1024 screen.
TAKE_SCREENSHOT = (799, 350)
SHARE = (842, 350)
OPTIONS = (740, 350)
TOP_BAR = 36   # the shell's top bar and a little more
# Where the main window's buttons are, from the top-left corner of its picture.
SELECTION_BUTTON = (953, 157)
MINIMIZE_BUTTON = (951, 562)


def find_picture(screen, picture, width=200, height=64):
    """Every place (left, top) where the picture's top-left part (`width` by `height`
    pixels at most) shows on the screen, pixel for pixel."""
    w, h = min(width, picture.size[0]), min(height, picture.size[1])
    part = picture.crop((0, 0, w, h)).tobytes()
    row = part[:w * 3]
    data, screen_width = screen.tobytes(), screen.size[0]
    found, at = [], data.find(row)
    while at >= 0:
        if at % 3 == 0:
            x, y = (at // 3) % screen_width, (at // 3) // screen_width
            if screen.crop((x, y, x + w, y + h)).tobytes() == part:
                found.append((x, y))
        at = data.find(row, at + 1)
    return found


def shown_in_main_window(s, picture, timeout=60):
    """Where the main window shows the picture, once it does and the screen has
    settled (GNOME may place a window anew just after it shows); the known picture's
    own place, the top-left corner of the screen, is left out."""
    def placed():
        places = [p for p in find_picture(s.stable_screenshot(), picture) if p != (0, 0)]
        return places[0] if len(places) == 1 else None
    return wait_until(placed, timeout, "the main window showing the capture", interval=0.2)


def clipboard_after_capture(s, picture, previous=None):
    """The clipboard's new image once the capture shows in the main window. Without a
    data-control protocol the program offers it through its window's focus; GNOME
    does not always give the focus back to the newly shown window after its own
    question closes (the window then shows unfocused), so the test clicks the window's
    title, as a user would."""
    x, y = shown_in_main_window(s, picture)
    s.click(x + 300, y - 15)
    return new_clipboard_image(s, previous, timeout=60)


class Desktop:
    """One GNOME session with the known picture full screen and the program running,
    its standard error kept; the tests of a class share it, in order."""

    @classmethod
    def open(cls, test_class):
        s = GnomeSession()
        s.start()
        test_class.addClassCleanup(s.stop)
        started = time.monotonic()
        s.bare = None
        s.pattern = s.show_pattern()
        s.errors = open(os.path.join(s.tmp, "pixalune.err"), "w+b")
        test_class.addClassCleanup(s.errors.close)
        s.proc = s.start_pixalune(stderr=s.errors)
        s.bare = s.stable_screenshot()
        print("GNOME session and program ready in %.1f s" % (time.monotonic() - started), file=sys.stderr)
        return s


def capture_command(s, what):
    """`pixalune --capture WHAT` started as the user would from a terminal."""
    out = open(os.path.join(s.tmp, "command-%d.out" % time.monotonic_ns()), "w+b")
    proc = s.spawn("command", [s.pixalune, "--capture", what], stdout=out, stderr=subprocess.STDOUT)
    proc.output = out
    return proc


def finished(proc, timeout):
    wait_until(lambda: proc.poll() is not None, timeout, "the capture command to end")
    text = read_all(proc.output)
    proc.output.close()
    return proc.returncode, text


@unittest.skipIf(MISSING, SKIP_REASON)
class AllowedTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.s = Desktop.open(cls)

    def test_1_the_first_capture_waits_for_the_question_and_equals_the_shells_screenshot(self):
        s = self.s
        self.assertIsNone(s.permission())
        command = capture_command(s, "screen")
        # The question stays on screen as long as a user takes to read it: longer than
        # the program's bound when nothing is asked.
        question = s.wait_for_change(s.bare, what="the desktop's question")
        time.sleep(10)
        self.assertIsNone(command.poll(), read_all(command.output))
        s.press_key("Tab")
        s.press_key("Return")
        self.assertEqual(finished(command, 60), (0, ""))
        self.assertEqual(s.permission(), "yes")
        img = clipboard_after_capture(s, s.bare)
        self.assertEqual(img.size, (s.width, s.height))
        # GNOME takes its picture as soon as the question is answered: on a loaded
        # machine the question may still be on screen then. Everywhere else the
        # capture is the screen, pixel for pixel.
        diff = differing(img, s.bare)
        if diff:
            asked = differing(question, s.bare)
            self.assertTrue(asked[0] <= diff[0] and asked[1] <= diff[1] and diff[2] <= asked[2]
                            and diff[3] <= asked[3], (diff, asked))
        wait_until(lambda: not s.home_pictures(), 20, "the portal's file to be removed")
        self.__class__.first = img

    def test_2_the_main_window_shows_the_capture_opaque_and_exact(self):
        s = self.s
        shown = s.stable_screenshot()
        x, y = shown_in_main_window(s, self.first)
        # The part of the picture the window shows at its first size.
        box = (x, y, x + 600, y + 400)
        self.assertIsNone(differing(shown.crop(box), self.first.crop((0, 0, 600, 400))))

    def test_3_print_through_a_custom_shortcut_captures_the_screen(self):
        s = self.s
        s.bind_command("Print", "{pixalune} --capture screen")
        # The main window, open on the first capture, is part of the screen now.
        previous = s.clipboard_image()
        before = s.stable_screenshot()
        s.press_key("Print")
        img = clipboard_after_capture(s, before, previous)
        self.assertIsNone(differing(img, before))
        self.assertIsNone(s.proc.poll())
        self.__class__.last = img

    def select(self, start, end, answers, answered):
        """Once the portal's picture has come, the live screen is changed (the known
        picture closed): what shows it from then on is the overlay's frozen copy,
        which must be the screen as it was without the program's windows. A drag
        from `start` to `end` then holds exactly that rectangle of it."""
        s = self.s
        wait_until(lambda: answers() > answered, 60, "the portal's picture")
        s.end(s.pattern)
        wait_until(lambda: s.screenshot().tobytes() == s.bare.tobytes(), 30,
                   "the overlay showing the frozen screen, without the program's windows", interval=0.2)
        s.drag(start, end)
        box = (min(start[0], end[0]), min(start[1], end[1]), max(start[0], end[0]), max(start[1], end[1]))
        want = s.bare.crop(box)
        img = clipboard_after_capture(s, want, self.last)
        self.assertEqual(img.size, want.size)
        self.assertIsNone(differing(img, want))
        self.__class__.last = img

    def test_4_selection_from_the_hidden_program_is_the_dragged_rectangle_of_the_frozen_screen(self):
        s = self.s
        x, y = shown_in_main_window(s, self.last)
        s.click(x + MINIMIZE_BUTTON[0], y + MINIMIZE_BUTTON[1])
        wait_until(lambda: s.screenshot().tobytes() == s.bare.tobytes(), 30, "the program hidden")
        s.answers = s.watch_portal_answers()
        answered = s.answers()
        command = capture_command(s, "selection")
        self.select((500, 300), (140, 90), s.answers, answered)
        self.assertEqual(finished(command, 30), (0, ""))

    def test_5_the_selection_button_freezes_the_screen_without_the_main_window(self):
        s = self.s
        s.pattern = s.show_pattern()
        s.bare = s.stable_screenshot()
        # The main window, behind the known picture now, comes forward as a user
        # brings it: Alt+Tab.
        s.press_key("Tab", modifiers=("Alt",))
        x, y = shown_in_main_window(s, self.last)
        answered = s.answers()
        s.click(x + SELECTION_BUTTON[0], y + SELECTION_BUTTON[1])
        self.select((700, 600), (300, 250), s.answers, answered)


def without_rounded_corners(picture, size=3):
    """A copy with the corners' few pixels blackened: the frame a program draws has
    rounded corners, part transparent, which the screen shows blended with what lies
    behind and the desktop's picture of the window alone does not."""
    picture = picture.copy()
    w, h = picture.size
    for dy in range(size):
        for dx in range(size - dy):
            for x, y in ((dx, dy), (w - 1 - dx, dy), (dx, h - 1 - dy), (w - 1 - dx, h - 1 - dy)):
                picture.putpixel((x, y), (0, 0, 0))
    return picture


def preview_shown(screen):
    """The dialog's second step: its blue button is Share, with Options beside it
    where the first step's wider Take Screenshot button was blue."""
    def blue(p):
        return p[2] > 180 and p[0] < 120
    return blue(screen.getpixel(SHARE)) and not blue(screen.getpixel(OPTIONS))


@unittest.skipIf(MISSING, SKIP_REASON)
class WindowTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.s = Desktop.open(cls)
        cls.s.run(["gdbus", "call", "--session", "--dest", "org.freedesktop.impl.portal.PermissionStore",
                   "--object-path", "/org/freedesktop/impl/portal/PermissionStore", "--method",
                   "org.freedesktop.impl.portal.PermissionStore.SetPermission", "screenshot", "true",
                   "screenshot", "", "['yes']"])

    def test_the_window_chosen_in_the_desktops_dialog_is_captured(self):
        s = self.s
        shown = s.stable_screenshot()
        chosen = s.spawn("chosen", [s._copy_tool(E2E_TOOL, "e2e-tool"), "pattern", "--title", "chosen",
                                    "--geometry", "500x400+0+0"], env=dict(s.env, QT_QPA_PLATFORM="wayland"))
        s.wait_for_change(shown, what="the window to choose")
        # Where it shows, below the shell's top bar (which names the program in front).
        below_bar = (0, TOP_BAR, s.width, s.height)
        left, top, right, bottom = differing(s.stable_screenshot().crop(below_bar), shown.crop(below_bar))
        top, bottom = top + TOP_BAR, bottom + TOP_BAR
        # The window the user means is the one in front: a click on its title makes it so.
        s.click((left + right) // 2, top + 8)
        before = s.stable_screenshot()
        command = capture_command(s, "window")
        # A command that ends before any dialog shows says why in its answer.
        wait_until(lambda: command.poll() is not None or s.screenshot().tobytes() != before.tobytes(),
                   60, "the desktop's dialog", interval=0.2)
        self.assertIsNone(command.poll(), read_all(command.output))
        dialog = s.stable_screenshot()
        # "Grab the current window" (the one in front before the dialog), "Take
        # Screenshot", then "Share" under the preview, as a user answers it.
        s.press_key("Down")
        s.wait_for_change(dialog, what="the second choice ticked")
        s.click(*TAKE_SCREENSHOT)
        wait_until(lambda: preview_shown(s.screenshot()), 60, "the dialog's preview", interval=0.2)
        s.click(*SHARE)
        self.assertEqual(finished(command, 60), (0, ""))
        # The chosen window goes, so that only the main window shows a part of it.
        s.end(chosen)
        inside = before.crop((left + 20, top + 60, left + 220, top + 124))
        img = clipboard_after_capture(s, inside)
        # The whole window as the shell showed it, pixel for pixel, and nothing else.
        self.assertGreaterEqual(img.size, (500, 400))
        places = find_picture(before, img.crop((0, 4, img.size[0], img.size[1])))
        self.assertEqual(len(places), 1, places)
        x, y = places[0][0], places[0][1] - 4
        self.assertIsNone(differing(without_rounded_corners(img),
                                    without_rounded_corners(before.crop((x, y, x + img.size[0], y + img.size[1])))))
        self.assertTrue(left <= x < x + img.size[0] <= right and top - 8 <= y < y + img.size[1] <= bottom,
                        ((x, y) + img.size, (left, top, right, bottom)))
        wait_until(lambda: not s.home_pictures(), 20, "the portal's file to be removed")


@unittest.skipIf(MISSING, SKIP_REASON)
class DeniedTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.s = Desktop.open(cls)

    def test_1_a_denial_is_told_as_a_refusal_and_kept(self):
        s = self.s
        command = capture_command(s, "screen")
        s.wait_for_change(s.bare, what="the desktop's question")
        # The question's first button, which has the focus, is Deny.
        s.press_key("Return")
        code, text = finished(command, 60)
        self.assertEqual(code, 1)
        self.assertIn(REFUSED, text)
        self.assertEqual(s.permission(), "no")
        self.assertEqual(s.home_pictures(), [])

    def test_2_with_the_error_box_open_the_command_is_answered_at_once(self):
        s = self.s
        # The refusal's box is open now (it shows once the command has returned).
        wait_until(lambda: s.screenshot().tobytes() != s.bare.tobytes(), 30, "the program's error box")
        for expected in ("refused", "allowed"):
            with self.subTest(expected):
                if expected == "allowed":
                    # The command the refusal's text gives, as a user would run it.
                    s.run(["gdbus", "call", "--session", "--dest", "org.freedesktop.impl.portal.PermissionStore",
                           "--object-path", "/org/freedesktop/impl/portal/PermissionStore", "--method",
                           "org.freedesktop.impl.portal.PermissionStore.SetPermission", "screenshot", "true",
                           "screenshot", "", "['yes']"])
                started = time.monotonic()
                code, text = finished(capture_command(s, "screen"), 30)
                took = time.monotonic() - started
                if expected == "refused":
                    self.assertEqual(code, 1)
                    self.assertIn(REFUSED, text)
                else:
                    # The command returns once the capture is done.
                    self.assertEqual((code, text), (0, ""))
                    self.assertEqual(s.permission(), "yes")
                print("capture command with a box open: %s in %.1f s" % (expected, took), file=sys.stderr)
                self.assertIsNone(s.proc.poll())


if __name__ == "__main__":
    unittest.main()
