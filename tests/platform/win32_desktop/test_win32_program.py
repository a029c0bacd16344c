"""pixalune.exe under Wine, as the resident capturer it is until its windows exist:
a static Unicode program with its manifest, icon and version; one copy per user;
its tray icon; `pixalune --capture screen` puts the screen on the clipboard."""
import io
import os
import subprocess
import sys
import unittest

from PIL import Image, ImageGrab

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from win32_desktop import WINE_RUN, WineDesktop, differing, wait_until  # noqa: E402

PROGRAM = os.environ.get("PIXALUNE_WIN32_PROGRAM", "")
VERSION = os.environ.get("PIXALUNE_VERSION", "")
OBJDUMP = "x86_64-w64-mingw32-objdump"
SYSTEM_DLLS = {"ADVAPI32.dll", "dwmapi.dll", "GDI32.dll", "KERNEL32.dll", "msvcrt.dll", "ole32.dll", "SHELL32.dll",
               "USER32.dll", "COMCTL32.dll", "comdlg32.dll", "WINSPOOL.DRV"}


class ProgramFileTest(unittest.TestCase):
    def test_it_imports_only_windows_own_dlls_and_carries_its_manifest_icon_and_version(self):
        dump = subprocess.run([OBJDUMP, "-p", PROGRAM], capture_output=True, check=True, timeout=60).stdout.decode()
        dlls = {line.split(":", 1)[1].strip() for line in dump.splitlines() if "DLL Name:" in line}
        self.assertTrue(dlls, "the program imports something")
        self.assertLessEqual(dlls, SYSTEM_DLLS)
        with open(PROGRAM, "rb") as f:
            data = f.read()
        for needed in (b"PerMonitorV2", b"Microsoft.Windows.Common-Controls", b"6595b64144ccf1df",
                       "ProductVersion".encode("utf-16-le"), VERSION.encode("utf-16-le"), b"\x89PNG"):
            self.assertIn(needed, data)


class ResidentProgramTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.desktop = WineDesktop(640, 480).__enter__()

    @classmethod
    def tearDownClass(cls):
        cls.desktop.__exit__()

    def run_program(self, *args, timeout=90):
        r = subprocess.run([WINE_RUN, PROGRAM] + list(args), env=self.desktop.env, capture_output=True,
                           timeout=timeout, stdin=subprocess.DEVNULL)
        return r.returncode, r.stdout.decode(errors="replace").replace("\r", ""), \
            r.stderr.decode(errors="replace").replace("\r", "")

    def test_the_resident_capturer(self):
        status, out, _ = self.run_program("--version")
        self.assertEqual((status, out), (0, "pixalune %s\n" % VERSION))
        status, _, err = self.run_program("--capture", "screen")
        self.assertEqual(status, 1)
        self.assertIn("Pixalune is not running", err)

        session = self.desktop.session
        session.run(["xsetroot", "-mod", "6", "4", "-fg", "#b02040", "-bg", "#20c0a0"])
        program = subprocess.Popen([WINE_RUN, PROGRAM], env=self.desktop.env, stdin=subprocess.DEVNULL,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        try:
            icons = wait_until(self.desktop.docked_icons, 60, "the program's icon in trayer", interval=0.2)
            self.assertEqual(len(icons), 1)

            # A second copy says so in a box and ends; the first runs on.
            second = subprocess.Popen([WINE_RUN, PROGRAM], env=self.desktop.env, stdin=subprocess.DEVNULL,
                                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            try:
                box = wait_until(lambda: session.find_windows(name="Information", visible=True), 60,
                                 "the second copy's box")[0]
                session.focus_window(box)
                session.xdotool("key", "Return")
                self.assertEqual(second.wait(timeout=60), 0)
            finally:
                if second.poll() is None:
                    second.kill()
                    second.wait(timeout=30)
            self.assertIsNone(program.poll())

            session.xdotool("mousemove", 300, 300)
            status, _, err = self.run_program("--capture", "screen")
            self.assertEqual((status, err), (0, ""))
            root = ImageGrab.grab(xdisplay=session.display).convert("RGB")
            pasted = session.run(["xclip", "-selection", "clipboard", "-t", "image/png", "-o"]).stdout
            with Image.open(io.BytesIO(pasted)) as image:
                self.assertEqual(differing(image.convert("RGB"), root), 0)
        finally:
            if program.poll() is None:
                program.kill()
                program.wait(timeout=30)
            program.stderr.close()


if __name__ == "__main__":
    unittest.main()
