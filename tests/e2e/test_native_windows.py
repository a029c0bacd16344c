"""The main window's X tree holds only what the program asks for: its controls are
drawn in the window itself, not in native child windows of their own, also once
the print settings panel and a message box (owned by the window) have been shown."""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xsession import XSession, wait_until  # noqa: E402

NO_PRINTER = "Aucune imprimante par défaut sélectionnée"
# Qt's own helper for the window manager's user time, where the manager asks for one.
QT_USER_TIME_WINDOW = "Qt NET_WM User Time Window"


def child_windows(x, window):
    """(id, name, geometry) of each X child of `window`, as xwininfo lists them."""
    out = x.run(["xwininfo", "-children", "-id", str(window)]).stdout.decode()
    children = []
    for line in out.splitlines():
        line = line.strip()
        if line.startswith("0x"):
            wid, _, rest = line.partition(" ")
            name = rest.split('"')[1] if rest.count('"') >= 2 else ""
            children.append((wid, name, rest.split()[-2] if len(rest.split()) >= 2 else ""))
    return children


class NativeWindowsTest(unittest.TestCase):
    def unasked(self, x, window):
        return [c for c in child_windows(x, window) if c[1] != QT_USER_TIME_WINDOW]

    def test_the_settings_panel_and_a_box_leave_no_native_child_windows(self):
        with XSession(width=1024, height=768, tray=True) as x:
            x.show_pattern(geometry="520x380+10+60")
            # No print server: opening the settings panel reports that there is no printer.
            proc = x.start_pixalune(extra_env={"CUPS_SERVER": os.path.join(x.tmp, "no-cups.sock")})
            main = x.press_print(proc)
            self.assertEqual(self.unasked(x, main), [])

            x.xdotool("windowactivate", "--sync", main, check=False)
            # From Save, two steps back is Settings.
            x.xdotool("key", "shift+Tab", "shift+Tab", "space")
            box = wait_until(lambda: [b for b in x.message_boxes(proc) if b[2] == NO_PRINTER], 30,
                             "the box saying there is no printer")[0][0]
            self.assertEqual(self.unasked(x, main), [], "with the box open")
            x.answer_box(proc, box, "Return")
            x.settle()
            self.assertEqual(self.unasked(x, main), [], "once the box is closed")
            self.assertIsNotNone(x.main_window(proc))
            self.assertIsNone(proc.poll())


if __name__ == "__main__":
    unittest.main()
