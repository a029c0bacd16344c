"""The harness itself: a session starts, shows the known picture, reads it back, and ends clean."""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xsession import SAVE_DIALOG_TITLES, XSession, wait_until  # noqa: E402


class HarnessTest(unittest.TestCase):
    def test_session_shows_pattern_and_stops_everything(self):
        with XSession(width=640, height=480, tray=True) as x:
            x.show_pattern()
            shot = x.screenshot()
            self.assertEqual(shot.size, (640, 480))
            self.assertEqual(shot.getpixel((0, 0)), (1, 2, 3))
            self.assertEqual(shot.getpixel((639, 479)), (250, 128, 7))
            self.assertFalse(x.print_key_grabbed())
            # The known picture stays below the tray host, so its icons can be clicked.
            stacking = x.run(["xprop", "-root", "_NET_CLIENT_LIST_STACKING"]).stdout.decode()
            order = [int(w, 16) for w in stacking.split("#", 1)[1].replace(",", " ").split()]
            pattern = x.find_windows(name="pixalune-pattern")[0]
            tray = x.find_windows(cls="trayer", visible=True)[0]
            self.assertLess(order.index(pattern), order.index(tray))
            pids = [p.pid for _, p in x.procs]
        for pid in pids:
            wait_until(lambda: not os.path.exists("/proc/%d" % pid) or
                       open("/proc/%d/stat" % pid).read().split()[2] == "Z", 10, "process %d to end" % pid)


    def test_session_that_fails_to_start_leaves_nothing_running(self):
        import xsession

        class NoTray(XSession):
            def _start_tray(self):
                raise xsession.TimeoutExpired("no tray, on purpose")

        x = NoTray(width=320, height=240)
        started = []
        real_spawn = x.spawn
        x.spawn = lambda *a, **k: started.append(real_spawn(*a, **k)) or started[-1]
        with self.assertRaises(xsession.TimeoutExpired):
            with x:
                pass
        self.assertTrue(started, "the session started nothing before failing")
        for proc in started + [p for _, p in x.procs]:
            self.assertIsNotNone(proc.poll(), "process %d still running" % proc.pid)
        self.assertIsNone(x.tmp)

    def test_an_enter_that_never_reaches_the_save_dialog_is_pressed_again(self):
        with XSession(width=1280, height=800, tray=True) as x:
            x.show_pattern()
            out = os.path.join(x.tmp, "out")
            os.makedirs(out)
            existing = os.path.join(out, "shot.png")
            open(existing, "wb").close()
            proc = x.start_pixalune()
            dialog = x.open_save_dialog(x.press_print(proc))
            x.focus_window(dialog)
            x.xdotool("key", "Tab", "Home", *(["Down"] * 4), "shift+Tab", "ctrl+a")
            x.type_text(os.path.join(out, "shot"))
            # The first Enter is lost on its way, as one a completion list takes.
            real_xdotool, lost = x.xdotool, []
            x.xdotool = lambda *a, **k: lost.append(a) if a == ("key", "Return") and not lost else real_xdotool(*a, **k)

            self.assertEqual(x.accept_save_dialog(proc, dialog), 2)
            self.assertEqual(lost, [("key", "Return")])
            boxes = wait_until(lambda: x.message_boxes(proc), 30, "the replace question")
            self.assertEqual([(title, text) for _, title, text in boxes],
                             [("Confirmation", existing + " existe déjà.\nVoulez-vous le remplacer ?")])
            x.answer_box(proc, boxes[0][0], "Escape")
            self.assertEqual(os.path.getsize(existing), 0)

if __name__ == "__main__":
    unittest.main()
