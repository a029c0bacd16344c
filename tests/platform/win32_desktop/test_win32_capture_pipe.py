"""The capture command on Windows under Wine: `pixalune --capture WORD` reaches the
running copy through its named pipe, with the Linux client's exit statuses and
messages; a request the protocol refuses gets its error. (Wine does not refuse a
second first instance of a pipe's name, so that a squatter is refused the name
only a real Windows shows.)"""
import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from win32_desktop import PROBE, WINE_RUN, WineDesktop  # noqa: E402

PIPE = r"\\\\\.\\pipe\\Pixalune-capture-S-1-5-21-[0-9-]+"


class Win32CapturePipeTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.desktop = WineDesktop(320, 200, tray=False).__enter__()

    @classmethod
    def tearDownClass(cls):
        cls.desktop.__exit__()

    def client(self, *args):
        r = subprocess.run([WINE_RUN, PROBE] + list(args), env=self.desktop.env, capture_output=True, timeout=90,
                           stdin=subprocess.DEVNULL)
        return r.returncode, r.stderr.decode(errors="replace").replace("\r", "")

    def test_1_without_a_running_copy_the_client_says_so_and_fails(self):
        status, err = self.client("capture", "screen")
        self.assertEqual(status, 1)
        self.assertRegex(err.strip(), r"^pixalune: Pixalune is not running; start it, then run --capture screen again "
                                      r"\(" + PIPE + r": .+\)$")

    def test_2_the_running_copy_runs_each_word_and_answers(self):
        listener = self.desktop.start_probe("listen")
        try:
            first = self.desktop.read_line(listener, 60)
            self.assertRegex(first, "^listening " + PIPE + "$")
            for word, status, message in (
                    ("screen", 0, ""),
                    ("window", 1, "pixalune: --capture window failed: Ne peut ouvrir le Presse-papiers"),
                    ("selection", 0, "")):
                with self.subTest(word):
                    self.assertEqual(self.client("capture", word), (status, message + ("\n" if message else "")))
                    self.assertEqual(self.desktop.read_line(listener), "run " + word)
            raw = subprocess.run([WINE_RUN, PROBE, "raw-request", "capture everything"], env=self.desktop.env,
                                 capture_output=True, timeout=90, stdin=subprocess.DEVNULL)
            self.assertTrue(raw.stdout.decode().startswith("error "), raw.stdout)
        finally:
            self.assertEqual(self.desktop.stop_probe(listener), 0)


if __name__ == "__main__":
    unittest.main()
