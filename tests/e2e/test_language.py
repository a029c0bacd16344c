"""The language button in the real window: the choice is written to the settings
file and the next start comes up in English.

The window has no accessibility tree to read captions from, so the test compares
pixels: the face of the Minimize button (a caption that differs a lot between
"Réduire" and "Minimize" and that never has the focus here) is read from the
screen in French, after the switch, and after a restart. The restart must show
exactly the English face and not the French one; the settings file must hold
the bytes the switch writes.
"""
import os
import stat
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xsession import XSession, wait_until  # noqa: E402

# At a screen height of 600 the window keeps its design geometry.
SCREEN = (800, 600)
LANGUAGE_BUTTON = (535 + 25, 356 + 6)          # centre of BBlangue, client coordinates
MINIMIZE_FACE = (505 + 23, 60 + 259, 62, 25)  # BBReduire inside Panel2
ABOUT_BUTTON = (505 + 10, 356 + 7)             # centre of BBcopyr
ABOUT_AREA = (0, 0, 480, 355)                  # the picture area, over which the about panel opens
ENGLISH_FILE = b"[Param\xe9trage]\r\nLangue=en\r\n"


def read_bytes(path):
    if not os.path.exists(path):
        return None
    with open(path, "rb") as f:
        return f.read()


class LanguageEndToEndTest(unittest.TestCase):
    def show_main_window(self, x, proc):
        """Print Screen shows the main window; returns its X id."""
        x.xdotool("key", "Print")
        return wait_until(lambda: x.main_window(proc), 30, "the main window to show")

    def minimize_face(self, x, window):
        # The pointer away from every control, so no hover highlight shows.
        x.xdotool("mousemove", 1, 1)   # no --sync: it would wait when the pointer is there already
        x.settle()
        left, top, _, _ = x.window_geometry(window)
        fx, fy, fw, fh = MINIMIZE_FACE
        return x.screenshot().crop((left + fx, top + fy, left + fx + fw, top + fy + fh))

    def stable_face(self, x, window):
        """The face once two readings in a row agree (the window may still be painting)."""
        last = [None]

        def settled():
            face = self.minimize_face(x, window)
            same = last[0] is not None and face.tobytes() == last[0].tobytes()
            last[0] = face
            return face if same else None
        return wait_until(settled, 20, "the window to finish painting", interval=0.2)

    def test_switch_then_restart_comes_up_in_english(self):
        with XSession(width=SCREEN[0], height=SCREEN[1], tray=True) as x:
            settings = os.path.join(x.env["XDG_CONFIG_HOME"], "Pixalune.ini")
            self.assertFalse(os.path.exists(settings))

            first = x.start_pixalune()
            window = self.show_main_window(x, first)
            french = self.stable_face(x, window)

            left, top, _, _ = x.window_geometry(window)
            x.xdotool("mousemove", "--sync", left + LANGUAGE_BUTTON[0], top + LANGUAGE_BUTTON[1], "click", 1)
            wait_until(lambda: read_bytes(settings) == ENGLISH_FILE, 20, "the settings file to hold the English code")
            wait_until(lambda: self.minimize_face(x, window).tobytes() != french.tobytes(), 20,
                       "the Minimize caption to change")
            english = self.stable_face(x, window)

            x.end(first)
            second = x.start_pixalune()
            window = self.show_main_window(x, second)
            restarted = self.stable_face(x, window)

            self.assertTrue(french.tobytes() != english.tobytes(), "the switch should change the caption")
            self.assertTrue(restarted.tobytes() == english.tobytes(),
                            "after a restart the Minimize button should read as it did in English")
            self.assertEqual(read_bytes(settings), ENGLISH_FILE)
            x.end(second)

    def test_qt_save_dialog_speaks_the_language_the_program_started_in(self):
        # The settings file written before the start, as a switch and a restart leave it.
        for file_bytes, title, other in ((None, "Enregistrer sous", "Save As"),
                                         (ENGLISH_FILE, "Save As", "Enregistrer sous")):
            with self.subTest(title=title), XSession(width=SCREEN[0], height=SCREEN[1], tray=True) as x:
                if file_bytes is not None:
                    with open(os.path.join(x.env["XDG_CONFIG_HOME"], "Pixalune.ini"), "wb") as f:
                        f.write(file_bytes)
                proc = x.start_pixalune()
                main = self.show_main_window(x, proc)
                dialog = x.open_save_dialog(main)
                self.assertEqual(x.window_name(dialog), title)
                self.assertFalse(x.find_windows(name="^%s$" % other, visible=True))
                x.xdotool("windowactivate", "--sync", dialog, check=False)
                x.xdotool("key", "Escape")
                wait_until(lambda: not x.find_windows(name="^%s$" % title, visible=True), 20, "the dialog to close")
                x.end(proc)

    def about_panel(self, x, window):
        """The about panel's face: the copyright button clicked, then the panel's place
        read until it has changed and two readings in a row agree."""
        left, top, _, _ = x.window_geometry(window)
        px, py, pw, ph = ABOUT_AREA
        place = lambda: x.screenshot().crop((left + px, top + py, left + px + pw, top + py + ph)).tobytes()
        closed = place()
        x.xdotool("mousemove", "--sync", left + ABOUT_BUTTON[0], top + ABOUT_BUTTON[1], "click", 1)
        x.xdotool("mousemove", 1, 1)
        last = [None]

        def settled():
            shot = place()
            same = shot == last[0] and shot != closed
            last[0] = shot
            return shot if same else None
        return wait_until(settled, 20, "the about panel to show", interval=0.2)

    def test_something_else_than_a_file_at_the_settings_place_is_a_first_start(self):
        """A pipe or a folder where the settings file goes is no file: the start is not
        held up, the window speaks French and the about panel is whole, as on a first
        start (an unreadable file would leave it with its design texts)."""
        makers = (("pipe", os.mkfifo, stat.S_ISFIFO), ("folder", os.mkdir, stat.S_ISDIR))
        with XSession(width=SCREEN[0], height=SCREEN[1], tray=True) as x:
            settings = os.path.join(x.env["XDG_CONFIG_HOME"], "Pixalune.ini")
            started = time.monotonic()
            first = x.start_pixalune()
            usual = time.monotonic() - started
            window = self.show_main_window(x, first)
            french = self.stable_face(x, window)
            about = self.about_panel(x, window)
            x.end(first)

            for what, make, is_kind in makers:
                with self.subTest(what=what):
                    make(settings)
                    started = time.monotonic()
                    proc = x.start_pixalune()
                    seconds = time.monotonic() - started
                    try:
                        window = self.show_main_window(x, proc)
                        face = self.stable_face(x, window)
                        print("start: %.2f s, with a %s as the settings file %.2f s" % (usual, what, seconds),
                              file=sys.stderr)
                        self.assertTrue(face.tobytes() == french.tobytes(), "the window should read as in French")
                        self.assertTrue(self.about_panel(x, window) == about,
                                        "the about panel should read as on a first start")
                        # A read that waited on the pipe would never end; a loaded machine varies.
                        self.assertLess(seconds, usual + 5)
                        self.assertTrue(is_kind(os.lstat(settings).st_mode))
                    finally:
                        x.end(proc)
                        (os.rmdir if os.path.isdir(settings) else os.unlink)(settings)

if __name__ == "__main__":
    unittest.main()
