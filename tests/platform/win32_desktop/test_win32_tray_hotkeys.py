"""The Win32 capture keys and tray icon under Wine: the icon docks in trayer and its
clicks arrive with the pointer's position; Print and Alt+Print arrive while a Wine
window has the keyboard (Wine takes no key from X otherwise); a second copy is
refused the keys and says so; the icon stays when Explorer announces a restart."""
import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from win32_desktop import PROBE, WINE_RUN, WineDesktop, wait_until  # noqa: E402

HELD_LINES = [
    "pixalune: Print is held by another program; the hotkey will not work",
    "pixalune: Alt+Print is held by another program; the hotkey will not work",
]


class Win32TrayAndHotkeysTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.desktop = WineDesktop(640, 480).__enter__()
        try:
            cls.resident = cls.desktop.start_probe("resident")
            ready = cls.desktop.read_line(cls.resident, 60)
        except BaseException:
            cls.desktop.__exit__()
            raise
        cls.ready = ready

    @classmethod
    def tearDownClass(cls):
        try:
            cls.desktop.stop_probe(cls.resident)
        finally:
            cls.desktop.__exit__()

    def next_word(self):
        return self.desktop.read_line(self.resident, 30)

    def icon(self):
        icons = wait_until(self.desktop.docked_icons, 30, "the icon to dock in trayer", interval=0.2)
        self.assertEqual(len(icons), 1, icons)
        return icons[0]

    def click(self, button):
        _, x, y = self.icon()
        self.desktop.session.xdotool("mousemove", x, y)
        self.desktop.session.xdotool("click", button)
        return x, y

    def test_1_the_icon_docks_and_its_clicks_arrive_with_the_pointers_position(self):
        self.assertEqual(self.ready, "ready 1", "the taskbar is there")
        for button, word in ((1, "left"), (3, "right")):
            x, y = self.click(button)
            self.assertEqual(self.next_word(), "click %s %d %d" % (word, x, y))

    def test_2_print_and_alt_print_arrive_while_a_wine_window_has_the_keyboard(self):
        session = self.desktop.session
        window = wait_until(lambda: session.find_windows(name="Pixalune probe", visible=True), 30,
                            "the probe's window")[0]
        session.xdotool("mousemove", 100, 100)
        session.xdotool("click", 1)
        session.focus_window(window)
        session.xdotool("key", "Print")
        self.assertEqual(self.next_word(), "hotkey screen")
        session.xdotool("key", "alt+Print")
        self.assertEqual(self.next_word(), "hotkey window")

    def test_3_a_second_copy_is_refused_the_keys_and_says_so(self):
        r = subprocess.run([WINE_RUN, PROBE, "hotkeys"], env=self.desktop.env, capture_output=True, timeout=60,
                           stdin=subprocess.DEVNULL)
        self.assertEqual(r.stdout.decode().split(), ["refused", "screen", "refused", "window"])
        self.assertEqual([line for line in r.stderr.decode().splitlines() if line.startswith("pixalune:")],
                         HELD_LINES)

    def test_4_the_icon_stays_when_explorer_announces_a_restart(self):
        self.desktop.probe("taskbar-created")
        self.desktop.session.settle()
        x, y = self.click(1)
        self.assertEqual(self.next_word(), "click left %d %d" % (x, y))


if __name__ == "__main__":
    unittest.main()
