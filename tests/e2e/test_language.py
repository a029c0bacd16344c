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

    def test_a_pipe_as_the_settings_file_starts_in_french_at_once(self):
        """Something other than a regular file at the settings file's place is no file:
        the start is not held up and the window speaks French."""
        with XSession(width=SCREEN[0], height=SCREEN[1], tray=True) as x:
            settings = os.path.join(x.env["XDG_CONFIG_HOME"], "Pixalune.ini")
            started = time.monotonic()
            first = x.start_pixalune()
            usual = time.monotonic() - started
            french = self.stable_face(x, self.show_main_window(x, first))
            x.end(first)

            os.mkfifo(settings)
            started = time.monotonic()
            second = x.start_pixalune()
            with_pipe = time.monotonic() - started
            face = self.stable_face(x, self.show_main_window(x, second))
            print("start: %.2f s, with a pipe as the settings file %.2f s" % (usual, with_pipe), file=sys.stderr)
            self.assertTrue(face.tobytes() == french.tobytes(), "the window should read as in French")
            # A read that waited on the pipe would never end; a loaded machine varies.
            self.assertLess(with_pipe, usual + 5)
            self.assertTrue(stat.S_ISFIFO(os.lstat(settings).st_mode))
            x.end(second)


if __name__ == "__main__":
    unittest.main()
