"""One copy per user: a second start shows the bilingual message and ends,
the first copy keeps running; a copy killed outright does not block the next."""
import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xsession import PIXALUNE_BIN, XSession, wait_until  # noqa: E402

EXPECTED_TEXT = ("Pixalune est déjà lancé !\n"
                 "Cliquer sur son icône dans la barre des tâches.\n"
                 "\n"
                 "Pixalune is already running !\n"
                 "Click on its icon in the systray.")


def decode_xprop_string(raw):
    """xprop prints a string property quoted, with C escapes for control and
    non-ASCII bytes (or the UTF-8 itself, depending on the locale)."""
    value = raw.split(b"=", 1)[1].strip()
    if value.startswith(b'"') and value.endswith(b'"'):
        value = value[1:-1]
    return value.decode("unicode_escape").encode("latin-1").decode("utf-8")


class SingleInstanceTest(unittest.TestCase):
    def message_window(self, x, proc):
        wins = x.find_windows(name="Information", pid=proc.pid, visible=True)
        return wins[0] if wins else None

    def message_text(self, x, window):
        r = x.run(["xprop", "-id", str(window), "_PIXALUNE_MESSAGE_TEXT"])
        return decode_xprop_string(r.stdout.strip())

    def test_second_start_shows_the_message_and_ends_while_the_first_runs(self):
        with XSession(width=1024, height=768, tray=True) as x:
            first = x.start_pixalune()
            second = x.spawn("pixalune-2", [PIXALUNE_BIN])
            window = wait_until(lambda: self.message_window(x, second) or second.poll() is not None, 30,
                                "the second copy's message box")
            self.assertIsNone(second.poll(), "the second copy ended without showing its message")
            self.assertEqual(self.message_text(x, window), EXPECTED_TEXT)
            left, top, width, height = x.window_geometry(window)
            self.assertLess(abs(left + width // 2 - 512), 16, "the box is centred on the screen")
            self.assertLess(abs(top + height // 2 - 384), 24, "the box is centred on the screen")
            # The second copy created no window of its own besides the box.
            names = [x.run(["xdotool", "getwindowname", str(w)], check=False).stdout.decode().strip()
                     for w in x.find_windows(pid=second.pid, visible=True)]
            self.assertEqual(names, ["Information"])

            # Answer the box as a user would; a loaded machine may be slow to give it the focus.
            for _ in range(4):
                x.xdotool("windowactivate", "--sync", window, check=False)
                x.xdotool("key", "Return")
                try:
                    wait_until(lambda: second.poll() is not None, 5, "the second copy to end")
                    break
                except AssertionError:
                    continue
            wait_until(lambda: second.poll() is not None, 5, "the second copy to end")
            self.assertEqual(second.returncode, 0)
            self.assertIsNone(first.poll(), "the first copy must keep running")
            self.assertTrue(x.print_key_grabbed(), "the first copy still holds its hotkeys")

    def test_a_killed_copy_does_not_block_the_next_start(self):
        with XSession(width=1024, height=768, tray=True) as x:
            first = x.start_pixalune()
            first.kill()
            first.wait(10)
            wait_until(lambda: not x.print_key_grabbed(), 20, "the killed copy's grabs to go")
            again = x.start_pixalune()
            self.assertIsNone(again.poll())
            self.assertEqual(x.find_windows(name="Information", visible=True), [])


class NoDisplayTest(unittest.TestCase):
    def test_without_a_display_one_line_on_stderr_and_a_failure_code(self):
        env = dict(os.environ)
        env["DISPLAY"] = ":65000"
        env.pop("WAYLAND_DISPLAY", None)
        r = subprocess.run([PIXALUNE_BIN], env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=30)
        self.assertEqual(r.returncode, 1)
        lines = r.stderr.decode().splitlines()
        self.assertEqual(len(lines), 1, lines)
        self.assertIn(":65000", lines[0])
        self.assertEqual(r.stdout, b"")


if __name__ == "__main__":
    unittest.main()
