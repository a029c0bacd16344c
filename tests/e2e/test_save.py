"""Save through the real dialog: Print Screen, then Enter on Save, a typed name, a
chosen filter and Enter, for each of the five filters; each file decodes to the
screen's pixels (GIF to their web-palette colours, JPEG within a tolerance)."""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xsession import XSession  # noqa: E402

# typed name, filter index, file written, format PIL reports
FILTERS = [
    ("shot1", 1, "shot1.jpg", "JPEG"),
    ("shot2", 2, "shot2.jpg", "JPEG"),
    ("shot3", 3, "shot3.bmp", "BMP"),
    ("shot4", 4, "shot4.gif", "GIF"),
    ("shot5", 5, "shot5.png", "PNG"),
]


STD_LUMINANCE = [16, 11, 10, 16, 24, 40, 51, 61, 12, 12, 14, 19, 26, 58, 60, 55,
                 14, 13, 16, 24, 40, 57, 69, 56, 14, 17, 22, 29, 51, 87, 80, 62,
                 18, 22, 37, 56, 68, 109, 103, 77, 24, 35, 55, 64, 81, 104, 113, 92,
                 49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99]


def web_colour(v):
    return 51 * ((v + 3) // 51)


class SaveEndToEnd(unittest.TestCase):
    def test_each_filter_writes_the_captured_screen(self):
        from PIL import Image
        with XSession(width=320, height=240, tray=True) as x:
            x.show_pattern()
            proc = x.start_pixalune()
            out = os.path.join(x.tmp, "out")
            os.makedirs(out)
            screen = x.screenshot()

            for typed, index, written, fmt in FILTERS:
                with self.subTest(filter=index):
                    target = os.path.join(out, written)
                    self.save_once(x, proc, os.path.join(out, typed), index, target)
                    with Image.open(target) as img:
                        self.assertEqual(img.format, fmt)
                        self.assertEqual(img.size, screen.size)
                        quality = 75 if index == 2 else 100
                        if fmt == "JPEG":
                            self.check_quality(img, quality)
                        pixels = img.convert("RGB")
                    self.compare(screen, pixels, fmt, quality)

    def save_once(self, x, proc, typed_path, index, target):
        main = x.press_print(proc)
        x.save_through_dialog(proc, main, typed_path, index, target)
        x.minimize_after_save(proc)
        x.settle()

    def check_quality(self, img, quality):
        # libjpeg's standard luminance table scaled for the quality (order aside)
        scale = 5000 // quality if quality < 50 else 200 - 2 * quality
        want = sorted(min(255, max(1, (v * scale + 50) // 100)) for v in STD_LUMINANCE)
        self.assertEqual(sorted(img.quantization[0]), want)

    def compare(self, screen, pixels, fmt, quality):
        w, h = screen.size
        s = screen.load()
        p = pixels.load()
        if fmt in ("BMP", "PNG"):
            for y in range(h):
                for xx in range(w):
                    self.assertEqual(p[xx, y], s[xx, y], (fmt, xx, y))
        elif fmt == "GIF":
            for y in range(h):
                for xx in range(w):
                    want = tuple(web_colour(c) for c in s[xx, y])
                    self.assertEqual(p[xx, y], want, (fmt, xx, y))
        else:
            # libjpeg through PIL, same quality and 4:2:0 sampling, is the reference:
            # ours must decode to the screen no worse than it does.
            import io
            ref_buf = io.BytesIO()
            screen.save(ref_buf, "JPEG", quality=quality, subsampling=2)
            ref_buf.seek(0)
            from PIL import Image
            with Image.open(ref_buf) as ref_img:
                ref = ref_img.convert("RGB").load()
            ours_err = ref_err = 0
            worst = 0
            for y in range(h):
                for xx in range(w):
                    ours_err += sum(abs(a - b) for a, b in zip(p[xx, y], s[xx, y]))
                    ref_err += sum(abs(a - b) for a, b in zip(ref[xx, y], s[xx, y]))
                    worst = max(worst, max(abs(a - b) for a, b in zip(p[xx, y], ref[xx, y])))
            n = 3.0 * w * h
            self.assertLessEqual(ours_err / n, ref_err / n + 0.5, "mean channel error against the reference's")
            print("JPEG q%d: mean error %.2f (reference %.2f), largest difference from the reference %d"
                  % (quality, ours_err / n, ref_err / n, worst), file=sys.stderr)
            self.assertLessEqual(worst, 16, "largest difference from the reference encoding")

if __name__ == "__main__":
    unittest.main()
