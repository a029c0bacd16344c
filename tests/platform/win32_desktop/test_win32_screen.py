"""The Win32 screen under Wine: the primary monitor as the X server holds it, the
pointer drawn in at its hotspot when asked."""
import os
import sys
import unittest

from PIL import Image, ImageGrab

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from win32_desktop import WineDesktop, differing  # noqa: E402

WIDTH, HEIGHT = 640, 480


class Win32ScreenTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.desktop = WineDesktop(WIDTH, HEIGHT).__enter__()
        # An uneven pattern of two colours with distinct channels, so a shift, a flip
        # or swapped red and blue shows; trayer's window sits on it.
        cls.desktop.x("xsetroot", "-mod", "7", "5", "-fg", "#c03010", "-bg", "#1040e0")

    @classmethod
    def tearDownClass(cls):
        cls.desktop.__exit__()

    def root(self):
        return ImageGrab.grab(xdisplay=self.desktop.session.display).convert("RGB")

    def capture(self, *flags):
        unix, windows = self.desktop.path("capture.ppm")
        words = self.desktop.probe("screen", windows, *flags)
        with Image.open(unix) as image:
            return [int(w) for w in words], image.convert("RGB")

    def test_the_capture_equals_the_x_root_read_independently(self):
        self.desktop.x("xdotool", "mousemove", "600", "460")
        before = self.root()
        (width, height, bits), capture = self.capture()
        self.assertEqual((width, height, bits), (WIDTH, HEIGHT, 32))
        self.assertEqual(capture.size, (WIDTH, HEIGHT))
        self.assertEqual(differing(capture, before), 0)
        self.assertGreater(len(set(capture.getdata())), 2, "the pattern and trayer are on screen")

    def test_the_pointer_is_drawn_at_its_hotspot_only_when_asked(self):
        plain_unix, plain = self.desktop.path("plain.ppm")
        pointer_unix, pointer = self.desktop.path("pointer.ppm")
        probe = self.desktop.start_probe("pointer", plain, pointer)
        try:
            x, y, hot_x, hot_y, w, h, opaque = [int(v) for v in probe.stdout.readline().split()]
            # Where the X server has its pointer, asked independently.
            location = self.desktop.x("xdotool", "getmouselocation").stdout.decode().split()
            self.assertEqual(location[:2], ["x:%d" % x, "y:%d" % y])
            self.assertEqual((x, y), (200, 150))
            self.assertTrue(0 <= hot_x < w and 0 <= hot_y < h, (hot_x, hot_y, w, h))
            self.assertGreater(opaque, 0)
            with Image.open(plain_unix) as a, Image.open(pointer_unix) as b:
                without_pointer, with_pointer = a.convert("RGB"), b.convert("RGB")
            self.assertEqual(differing(without_pointer, self.root()), 0, "the plain capture has no pointer")
        finally:
            probe.communicate(b"\n", timeout=60)
        self.assertEqual(probe.returncode, 0)
        left, top = x - hot_x, y - hot_y
        inside = (left, top, left + w, top + h)
        self.assertGreater(differing(without_pointer.crop(inside), with_pointer.crop(inside)), 0, "the pointer is drawn")
        for box in ((0, 0, WIDTH, top), (0, top + h, WIDTH, HEIGHT), (0, top, left, top + h),
                    (left + w, top, WIDTH, top + h)):
            self.assertEqual(differing(without_pointer.crop(box), with_pointer.crop(box)), 0, box)
    def test_the_window_in_front_is_cut_at_its_frame(self):
        unix, windows = self.desktop.path("window.ppm")
        probe = self.desktop.start_probe("frame", windows)
        try:
            words = self.desktop.read_line(probe, 60).split()
            self.assertEqual(words[0], "frame", words)
            left, top, right, bottom = [int(v) for v in words[1:]]
            session = self.desktop.session
            window = session.find_windows(name="Pixalune framed probe", visible=True)[0]
            # DWM does not answer under Wine: the frame is Wine's window rectangle, which
            # holds the window's own area as the X server places it (its frame drawn by
            # the window manager is Wine's guess, not the X frame: only a real Windows
            # shows DWM's visible frame).
            cx, cy, cw, ch = session.window_geometry(window)
            self.assertTrue(left <= cx and cx + cw <= right and top <= cy and cy + ch <= bottom,
                            ((left, top, right, bottom), (cx, cy, cw, ch)))
            fx, fy, fw, fh = left, top, right - left, bottom - top
            root = self.root()
            with Image.open(unix) as image:
                picture = image.convert("RGB")
            self.assertEqual(picture.size, (fw, fh))
            self.assertEqual(differing(picture, root.crop((fx, fy, fx + fw, fy + fh))), 0)
        finally:
            self.assertEqual(self.desktop.stop_probe(probe), 0)


if __name__ == "__main__":
    unittest.main()
