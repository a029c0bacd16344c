"""The Win32 clipboard under Wine: X programs paste the capture as PNG and as BMP,
the program reads it back, and a clipboard another program keeps open gives the
program's error."""
import io
import os
import sys
import unittest

from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from win32_desktop import WineDesktop, differing, wait_until  # noqa: E402

WIDTH, HEIGHT = 320, 200
CANNOT_OPEN = "Ne peut ouvrir le Presse-papiers"


class Win32ClipboardTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.desktop = WineDesktop(WIDTH, HEIGHT).__enter__()

    @classmethod
    def tearDownClass(cls):
        cls.desktop.__exit__()

    def put_screen(self, pattern):
        """The screen with an uneven pattern, put on the clipboard; the capture."""
        self.desktop.x("xsetroot", "-mod", *pattern)
        unix, windows = self.desktop.path("capture.ppm")
        self.desktop.probe("clipboard-set", windows)
        with Image.open(unix) as image:
            return image.convert("RGB")

    def pasted(self, mime):
        """What an X program pastes as `mime`, decoded, once Wine offers it."""
        def paste():
            r = self.desktop.session.run(["xclip", "-selection", "clipboard", "-t", mime, "-o"], check=False)
            return r.stdout if r.returncode == 0 and r.stdout else None
        data = wait_until(paste, 20, "the clipboard to offer " + mime, interval=0.2)
        with Image.open(io.BytesIO(data)) as image:
            return image.format, image.convert("RGB")

    def test_x_programs_paste_the_capture_as_png_and_as_bmp(self):
        capture = self.put_screen(["7", "5", "-fg", "#c03010", "-bg", "#1040e0"])
        self.assertEqual(capture.size, (WIDTH, HEIGHT))
        self.assertGreater(len(set(capture.getdata())), 1)
        for mime, fmt in (("image/png", "PNG"), ("image/bmp", "BMP")):
            with self.subTest(mime):
                got_format, picture = self.pasted(mime)
                self.assertEqual(got_format, fmt)
                self.assertEqual(differing(picture, capture), 0)

    def test_the_program_reads_back_what_it_put(self):
        capture = self.put_screen(["3", "4", "-fg", "#10e040", "-bg", "#602090"])
        unix, windows = self.desktop.path("read.ppm")
        self.desktop.probe("clipboard-get", windows)
        with Image.open(unix) as image:
            self.assertEqual(differing(image.convert("RGB"), capture), 0)

    def test_a_clipboard_held_open_by_another_program_gives_the_error_and_keeps_its_picture(self):
        before = self.put_screen(["5", "3", "-fg", "#f0f000", "-bg", "#000080"])
        holder = self.desktop.start_probe("clipboard-hold")
        try:
            self.assertEqual(holder.stdout.readline().strip(), b"held")
            self.desktop.x("xsetroot", "-solid", "#808080")
            _, windows = self.desktop.path("refused.ppm")
            words = self.desktop.probe("clipboard-set", windows, check=False)
            self.assertEqual(" ".join(words), CANNOT_OPEN)
        finally:
            holder.communicate(b"\n", timeout=60)
        self.assertEqual(holder.returncode, 0)
        _, picture = self.pasted("image/png")
        self.assertEqual(differing(picture, before), 0, "the earlier picture stays")


if __name__ == "__main__":
    unittest.main()
