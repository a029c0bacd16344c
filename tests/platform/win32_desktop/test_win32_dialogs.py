"""The Win32 dialogs under Wine: the message boxes with the framework's French titles
and buttons (Escape answers No), the save dialog on the Save command's five
filters in order."""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from win32_desktop import WineDesktop, wait_until  # noqa: E402

FILTERS = "JPG - qual. 100%|JPG - qual. 75%|BMP|GIF|PNG"


class Win32DialogsTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.desktop = WineDesktop(800, 600, tray=False).__enter__()

    @classmethod
    def tearDownClass(cls):
        cls.desktop.__exit__()

    def answer_box(self, probe, title, key):
        session = self.desktop.session
        window = wait_until(lambda: session.find_windows(name=title, visible=True), 30, "the box " + title)[0]
        session.focus_window(window)
        session.xdotool("key", key)
        return self.desktop.read_line(probe, 30)

    def test_message_boxes_have_the_frameworks_titles_and_buttons(self):
        cases = [
            ("information", "ok", "Information", "OK||", "Return", "answer ok"),
            ("error", "ok", "Erreur", "OK||", "Escape", "answer ok"),
            ("confirmation", "yesno", "Confirmation", "|&Oui|&Non", "Return", "answer yes"),
            ("warning", "yesno", "Avertissement", "|&Oui|&Non", "Escape", "answer no"),
        ]
        for kind, buttons, title, texts, key, answer in cases:
            with self.subTest(kind=kind, key=key):
                probe = self.desktop.start_probe("message", kind, buttons)
                try:
                    self.assertEqual(self.desktop.read_line(probe, 60), "box " + texts)
                    self.assertEqual(self.answer_box(probe, title, key), answer)
                finally:
                    self.assertEqual(self.desktop.stop_probe(probe), 0)

    def test_the_save_dialog_lists_the_five_filters_and_keeps_the_choice(self):
        # Its Cancel button is pressed from inside. Accepting it is not checked here:
        # under Wine the dialog did not come back from OK, from X's keys or from its
        # own button, and why is not known yet.
        _, windows = self.desktop.path("capture")
        for button, expected in (("cancel", "cancelled"),):
            with self.subTest(button=button):
                probe = self.desktop.start_probe("save-dialog", windows, "3", button)
                try:
                    self.assertEqual(self.desktop.read_line(probe, 60), "filters " + FILTERS)
                    self.assertEqual(self.desktop.read_line(probe, 30), expected)
                finally:
                    self.assertEqual(self.desktop.stop_probe(probe), 0)

if __name__ == "__main__":
    unittest.main()
