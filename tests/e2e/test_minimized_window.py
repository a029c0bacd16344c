"""A main window the window manager minimized (iconified, as its title bar's button or
a "hide window" key does) comes back with every way of showing it: Print, Alt+Print,
a left click on the tray icon, `pixalune --capture`, the end of a selection. It comes
back viewable, in the normal state, still out of the taskbar and the pager, and the
capture reaches the clipboard. Without a window manager nothing can minimize it, and
nothing waits for one."""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xsession import E2E_TOOL, PIXALUNE_BIN, XSession, wait_until  # noqa: E402

W, H = 640, 480
# A window of the known picture that leaves the tray at the top right uncovered.
PATTERN_GEOMETRY = "520x380+10+60"
SKIP_STATES = ("_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER")


def wm_state(x, window):
    """The ICCCM state the window manager gives the window: "Normal", "Iconic", or
    None while it gives none."""
    out = x.run(["xprop", "-id", str(window), "WM_STATE"], check=False).stdout.decode()
    for line in out.splitlines():
        if "window state:" in line:
            return line.split(":", 1)[1].strip()
    return None


def net_wm_state(x, window):
    out = x.run(["xprop", "-id", str(window), "_NET_WM_STATE"], check=False).stdout.decode()
    return [s.strip() for s in out.split("=", 1)[1].split(",")] if "=" in out else []


def viewable(x, window):
    out = x.run(["xwininfo", "-id", str(window)], check=False).stdout.decode()
    return "Map State: IsViewable" in out


class MinimizedMainWindow(unittest.TestCase):
    def start(self, x):
        x.show_pattern(geometry=PATTERN_GEOMETRY)
        proc = x.start_pixalune()
        icon = wait_until(lambda: x.tray_icon(proc), 20, "the tray icon inside trayer")
        return proc, icon

    def minimize(self, x, window):
        """The window manager's iconify, as its title bar's minimize button asks for it."""
        x.xdotool("windowminimize", window)
        wait_until(lambda: wm_state(x, window) == "Iconic" and not viewable(x, window), 20,
                   "the window manager to iconify the main window")
        x.settle()

    def assert_back(self, x, window, how):
        """The window is on screen again, un-minimized, active, still off the taskbar."""
        def back():
            states = net_wm_state(x, window)
            return (viewable(x, window) and wm_state(x, window) == "Normal"
                    and "_NET_WM_STATE_HIDDEN" not in states and all(s in states for s in SKIP_STATES))
        try:
            wait_until(back, 20, "the main window to come back after " + how)
        except AssertionError:
            self.fail("after %s: viewable %s, WM_STATE %s, _NET_WM_STATE %s"
                      % (how, viewable(x, window), wm_state(x, window), net_wm_state(x, window)))
        wait_until(lambda: x.xdotool("getactivewindow", check=False) == str(window), 20,
                   "the main window to be the active one after " + how)

    def test_each_way_of_showing_brings_a_minimized_window_back(self):
        with XSession(width=W, height=H, tray=True) as x:
            proc, icon = self.start(x)
            main = x.press_print(proc)
            self.assert_back(x, main, "the first Print")

            # Each way in turn, from the minimized window. The pointer moves between
            # captures so that each tray click's screenshot differs from the last one.
            ways = [
                ("Print", lambda: x.xdotool("key", "Print")),
                ("a left click on the tray icon",
                 lambda: (x.xdotool("mousemove", icon[1], icon[2]), x.xdotool("click", 1))),
                ("pixalune --capture screen", lambda: self.assertEqual(
                    x.run([PIXALUNE_BIN, "--capture", "screen"], check=False, timeout=90).returncode, 0)),
                ("Alt+Print", lambda: x.xdotool("key", "alt+Print")),
            ]
            for how, show in ways:
                with self.subTest(how=how):
                    self.minimize(x, main)
                    # The tray click leaves the pointer over the icon; Alt+Print then
                    # captures the active window, whichever it is.
                    x.xdotool("mousemove", 300, 250)
                    x.set_clipboard_text("before " + how)
                    wait_until(lambda: "image/png" not in x.clipboard_targets(), 10, "the clipboard to hold text")
                    show()
                    wait_until(lambda: x.clipboard_image(), 20, "the capture of %s on the clipboard" % how)
                    self.assert_back(x, main, how)
            self.assertIsNone(proc.poll())

    def test_the_end_of_a_selection_brings_a_minimized_window_back(self):
        with XSession(width=W, height=H, tray=True) as x:
            proc, icon = self.start(x)
            main = x.press_print(proc)
            self.minimize(x, main)
            r = x.run([PIXALUNE_BIN, "--capture", "selection"], check=False, timeout=90)
            self.assertEqual(r.returncode, 0, r.stderr)
            wait_until(lambda: any(x.window_geometry_or_none(w) == (0, 0, W, H)
                                   for w in x.find_windows(pid=proc.pid, visible=True)), 20, "the overlay")
            x.settle()
            x.set_clipboard_text("before the selection")
            wait_until(lambda: "image/png" not in x.clipboard_targets(), 10, "the clipboard to hold text")
            x.xdotool("mousemove", 100, 120)
            x.xdotool("mousedown", 1)
            x.xdotool("mousemove", 220, 200)
            x.xdotool("mouseup", 1)
            wait_until(lambda: x.clipboard_image(), 20, "the selection on the clipboard")
            self.assert_back(x, main, "a selection")
            self.assertIsNone(proc.poll())


class WithoutAWindowManagerToObey(unittest.TestCase):
    def test_a_window_left_iconic_neither_blocks_nor_stops_the_captures(self):
        # No window manager: the window is marked iconic, as by a manager that then
        # ignores every request to bring it back. Each capture still ends, and
        # reaches the clipboard.
        with XSession(width=W, height=H, window_manager=False, tray=False) as x:
            x.show_pattern(geometry=PATTERN_GEOMETRY)
            proc = x.start_pixalune()
            main = x.press_print(proc)
            x.run([E2E_TOOL, "iconic", str(main)])
            self.assertEqual(wm_state(x, main), "Iconic")
            for attempt in range(3):
                x.set_clipboard_text("before capture %d" % attempt)
                wait_until(lambda: "image/png" not in x.clipboard_targets(), 10, "the clipboard to hold text")
                r = x.run([PIXALUNE_BIN, "--capture", "screen"], check=False, timeout=90)
                self.assertEqual((r.returncode, r.stderr), (0, b""), attempt)
                self.assertEqual(x.clipboard_image().size, (W, H))
                self.assertIsNone(proc.poll())
            self.assertTrue(viewable(x, main))


if __name__ == "__main__":
    unittest.main()
