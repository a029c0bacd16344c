"""Save through the real dialog: Print Screen, then Enter on Save, a typed name, a
chosen filter and Enter, for each of the five filters; each file decodes to the
screen's pixels (GIF to their web-palette colours, JPEG within a tolerance), and
the dialog leaves no settings file of Qt's in the user's config."""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from image_checks import check_saved  # noqa: E402
from xsession import XSession  # noqa: E402

# typed name, filter index, file written, format PIL reports, JPEG quality
FILTERS = [
    ("shot1", 1, "shot1.jpg", "JPEG", 100),
    ("shot2", 2, "shot2.jpg", "JPEG", 75),
    ("shot3", 3, "shot3.bmp", "BMP", None),
    ("shot4", 4, "shot4.gif", "GIF", None),
    ("shot5", 5, "shot5.png", "PNG", None),
]

# How far a JPEG's channel may decode from libjpeg's own encoding of the screen.
JPEG_LARGEST_FROM_REFERENCE = 16


class SaveEndToEnd(unittest.TestCase):
    def test_each_filter_writes_the_captured_screen(self):
        with XSession(width=320, height=240, tray=True) as x:
            x.show_pattern()
            proc = x.start_pixalune()
            out = os.path.join(x.tmp, "out")
            os.makedirs(out)
            screen = x.screenshot()

            for typed, index, written, fmt, quality in FILTERS:
                with self.subTest(filter=index):
                    target = os.path.join(out, written)
                    self.save_once(x, proc, os.path.join(out, typed), index, target)
                    print(check_saved(target, screen, fmt, quality,
                                      jpeg_largest_from_reference=JPEG_LARGEST_FROM_REFERENCE), file=sys.stderr)
            # The dialog's history and folders stay in the program's memory: the
            # language file is the only thing the program keeps in the user's config.
            config = x.env["XDG_CONFIG_HOME"]
            self.assertFalse(os.path.exists(os.path.join(config, "QtProject.conf")), os.listdir(config))

    def save_once(self, x, proc, typed_path, index, target):
        main = x.press_print(proc)
        x.save_through_dialog(proc, main, typed_path, index, target)
        x.minimize_after_save(proc)
        x.settle()


if __name__ == "__main__":
    unittest.main()
