"""Printing end to end: a private cupsd with a cups-pdf queue as the default
printer, Print Screen, Print, and the picture measured on the rendered PDF page;
the document handed to CUPS (kept in the spool) carries the captured pixels
without a lossy encoding.

The cupsd is the test's own (private configuration, spool and socket under a
temporary directory), started and stopped by its PID; the program and the CUPS
tools reach it through CUPS_SERVER. The cups-pdf backend writes where its
system configuration says (the submitting user's ~/PDF by default); the test
takes only the files that appear there during its run and removes them.
"""
import glob
import os
import pwd
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xsession import XSession, wait_until  # noqa: E402

QUEUE = "pixalune-e2e-pdf"
PPD = "/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd"
PRINTER_DPI = 1200          # device pixels per inch of the program's printer
RENDER_DPI = 150            # pdftoppm resolution used to measure the page
TOLERANCE = 2               # rendered pixels
NO_PRINTER = "Aucune imprimante par défaut sélectionnée"


def which(tool):
    return shutil.which(tool) or os.path.exists(tool)


class CupsServer:
    """A cupsd of our own, on a Unix socket in a temporary directory."""

    def __init__(self):
        self.root = None
        self.proc = None
        self.socket = None

    def start(self):
        self.root = tempfile.mkdtemp(prefix="pixalune-cups-")
        os.chmod(self.root, 0o755)  # the filters run as lp and must reach the spool
        for d in ("conf", "spool", "tmp", "state", "cache", "log"):
            os.makedirs(os.path.join(self.root, d), exist_ok=True)
        lp = pwd.getpwnam("lp")
        os.chown(os.path.join(self.root, "tmp"), 0, lp.pw_gid)
        os.chmod(os.path.join(self.root, "tmp"), 0o1770)
        self.socket = os.path.join(self.root, "cups.sock")
        with open(os.path.join(self.root, "conf", "cupsd.conf"), "w") as f:
            f.write("Listen %s\nLogLevel debug\nWebInterface No\nBrowsing No\nBrowseLocalProtocols none\n"
                    "DefaultAuthType None\nDefaultEncryption Never\nPreserveJobFiles Yes\n"
                    "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                    "<Policy default>\n  <Limit All>\n    Order deny,allow\n    Allow all\n  </Limit>\n</Policy>\n"
                    % self.socket)
        with open(os.path.join(self.root, "conf", "cups-files.conf"), "w") as f:
            r = self.root
            f.write("ServerRoot %s/conf\nRequestRoot %s/spool\nTempDir %s/tmp\nStateDir %s/state\n"
                    "CacheDir %s/cache\nErrorLog %s/log/error_log\nAccessLog %s/log/access_log\n"
                    "PageLog %s/log/page_log\nPrintcap %s/printcap\nSystemGroup root\nFileDevice No\n"
                    % (r, r, r, r, r, r, r, r, r))
        self.proc = subprocess.Popen(
            ["cupsd", "-f", "-c", os.path.join(self.root, "conf", "cupsd.conf"),
             "-s", os.path.join(self.root, "conf", "cups-files.conf")],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_until(lambda: self.proc.poll() is not None or self._running(), 20, "cupsd to accept requests")
        if self.proc.poll() is not None:
            raise AssertionError("cupsd ended at start-up: %s" % self.log_tail())

    def _running(self):
        r = self.tool(["lpstat", "-r"], check=False)
        return r.returncode == 0 and b"is running" in r.stdout

    def env(self):
        env = dict(os.environ)
        env["CUPS_SERVER"] = self.socket
        return env

    def tool(self, argv, check=True):
        return subprocess.run(argv, env=self.env(), stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              timeout=30, check=check)

    def add_default_pdf_queue(self, ppd=PPD):
        self.tool(["lpadmin", "-p", QUEUE, "-E", "-v", "cups-pdf:/", "-P", ppd])
        self.tool(["lpadmin", "-d", QUEUE])
        out = self.tool(["lpstat", "-d"]).stdout.decode()
        assert QUEUE in out, out

    def job_documents(self):
        """The documents the program handed to CUPS, as submitted (kept by PreserveJobFiles)."""
        return sorted(glob.glob(os.path.join(self.root, "spool", "d*-*")))

    def remove_queue(self):
        self.tool(["lpadmin", "-x", QUEUE], check=False)

    def jobs_pending(self):
        return self.tool(["lpstat", "-o"], check=False).stdout.decode().strip()

    def completed_jobs(self):
        out = self.tool(["lpstat", "-W", "completed", "-o"], check=False).stdout.decode()
        return [line.split()[0] for line in out.splitlines() if line.strip()]

    def log_tail(self, lines=40):
        try:
            with open(os.path.join(self.root, "log", "error_log"), errors="replace") as f:
                return "".join(f.readlines()[-lines:])
        except OSError:
            return ""

    def stop(self):
        if self.proc and self.proc.poll() is None:
            self.remove_queue()
            self.proc.send_signal(signal.SIGTERM)
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait(10)
        self.proc = None
        if self.root:
            shutil.rmtree(self.root, ignore_errors=True)
            self.root = None


def cups_pdf_output_dir():
    """Where cups-pdf writes the jobs of the current user, from its configuration."""
    out = "${HOME}/PDF"
    try:
        with open("/etc/cups/cups-pdf.conf") as f:
            for line in f:
                m = re.match(r"\s*Out\s+(\S+)", line)
                if m:
                    out = m.group(1)
    except OSError:
        pass
    user = pwd.getpwuid(os.getuid())
    return out.replace("${HOME}", user.pw_dir).replace("${USER}", user.pw_name)


class PdfCollector:
    """The PDF files cups-pdf writes during the test, removed at the end."""

    def __init__(self):
        self.dir = cups_pdf_output_dir()
        self.before = set(glob.glob(os.path.join(self.dir, "*.pdf")))
        self.taken = []

    def new_files(self):
        return sorted(set(glob.glob(os.path.join(self.dir, "*.pdf"))) - self.before - set(self.taken))

    def take_one(self, cups, timeout=60):
        wait_until(self.new_files, timeout, "cups-pdf to write the job (queue: %s)" % cups.jobs_pending())
        wait_until(lambda: not cups.jobs_pending(), timeout, "the print queue to empty")
        files = self.new_files()
        assert len(files) == 1, files
        self.taken.append(files[0])
        return files[0]

    def cleanup(self):
        for path in self.taken + self.new_files():
            try:
                os.remove(path)
            except OSError:
                pass


def letter_ppd(workdir):
    """The cups-pdf description with Letter as the default paper and 18 pt borders on it."""
    with open(PPD, encoding="latin-1") as f:
        text = f.read()
    for key in ("PageSize", "PageRegion", "ImageableArea", "PaperDimension"):
        text, n = re.subn(r"^\*Default%s: \S+$" % key, "*Default%s: Letter" % key, text, flags=re.M)
        assert n == 1, key
    text, n = re.subn(r'^\*ImageableArea Letter/US Letter: "0 0 612 792"$',
                      '*ImageableArea Letter/US Letter: "18 18 594 774"', text, flags=re.M)
    assert n == 1
    path = os.path.join(workdir, "letter.ppd")
    with open(path, "w", encoding="latin-1") as f:
        f.write(text)
    return path


def page_info(pdf):
    out = subprocess.run(["pdfinfo", pdf], stdout=subprocess.PIPE, check=True, timeout=30).stdout.decode()
    pages = int(re.search(r"Pages:\s+(\d+)", out).group(1))
    w, h = (float(v) for v in re.search(r"Page size:\s+([\d.]+) x ([\d.]+) pts", out).groups())
    return pages, w, h


def picture_box(pdf, workdir):
    """Bounding box (left, top, right, bottom exclusive) of what is not white on page 1."""
    from PIL import Image
    base = os.path.join(workdir, "page-%d" % time.monotonic_ns())
    subprocess.run(["pdftoppm", "-r", str(RENDER_DPI), "-f", "1", "-l", "1", "-png", "-singlefile", pdf, base],
                   check=True, timeout=120)
    with Image.open(base + ".png") as img:
        rgb = img.convert("RGB")
        # Ink: any channel clearly below white.
        mask = rgb.point(lambda v: 255 if v < 230 else 0).convert("L")
        return mask.getbbox(), rgb.size


def white_boxes(img, min_w=20, max_w=160, min_h=12, max_h=70):
    """Bounding boxes of the mostly filled white areas of a picture."""
    w, h = img.size
    px = img.load()
    seen = bytearray(w * h)
    boxes = []
    for y0 in range(h):
        for x0 in range(w):
            i = y0 * w + x0
            if seen[i] or px[x0, y0] != (255, 255, 255):
                continue
            stack = [(x0, y0)]
            seen[i] = 1
            left, top, right, bottom, count = x0, y0, x0, y0, 0
            while stack:
                x, y = stack.pop()
                count += 1
                left, right = min(left, x), max(right, x)
                top, bottom = min(top, y), max(bottom, y)
                for nx, ny in ((x + 1, y), (x - 1, y), (x, y + 1), (x, y - 1)):
                    if 0 <= nx < w and 0 <= ny < h:
                        j = ny * w + nx
                        if not seen[j] and px[nx, ny] == (255, 255, 255):
                            seen[j] = 1
                            stack.append((nx, ny))
            bw, bh = right - left + 1, bottom - top + 1
            if min_w <= bw <= max_w and min_h <= bh <= max_h and count >= 0.6 * bw * bh:
                boxes.append((left, top, right + 1, bottom + 1))
    return boxes


def render_px(printer_px):
    return printer_px * RENDER_DPI / PRINTER_DPI


def margin_px(mm):
    """mm at the printer's resolution, rounded half to even as the program does."""
    return round(mm * PRINTER_DPI / 25.4)


class PrintEndToEnd(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        for tool in ("cupsd", "lpadmin", "lpstat", "pdftoppm", "pdfinfo", "pdfimages"):
            if not which(tool):
                raise unittest.SkipTest("%s is not installed" % tool)
        if not os.path.exists("/usr/lib/cups/backend/cups-pdf"):
            raise unittest.SkipTest("cups-pdf is not installed")
        if os.getuid() != 0:
            raise unittest.SkipTest("cupsd and the cups-pdf backend need root")

    def setUp(self):
        # Each clean-up is registered before its start, so a failed start is undone too.
        self.cups = CupsServer()
        self.addCleanup(self.cups.stop)
        self.cups.start()
        self.pdfs = PdfCollector()
        self.addCleanup(self.pdfs.cleanup)
        self.x = XSession(width=1024, height=768)
        self.addCleanup(self.x.stop)
        self.x.start()
        self.workdir = tempfile.mkdtemp(prefix="pixalune-print-")
        self.addCleanup(shutil.rmtree, self.workdir, True)

    # ---- driving the program ---------------------------------------------
    def start_program(self):
        self.x.show_pattern()
        self.proc = self.x.start_pixalune(extra_env={"CUPS_SERVER": self.cups.socket})

    def named_windows(self, title):
        """The program's visible windows of exactly this title (the search itself
        matches the process OR the name, so the name is checked again)."""
        return [w for w in self.x.find_windows(pid=self.proc.pid, name=title, visible=True)
                if self.x.xdotool("getwindowname", w, check=False) == title]

    def clipboard_stamp(self):
        r = self.x.run(["xclip", "-o", "-selection", "clipboard", "-t", "TIMESTAMP"], check=False, timeout=20)
        return r.stdout if r.returncode == 0 else b""

    def capture_screen(self):
        # The program answers clipboard requests only once the hotkey handler has
        # finished, so a new owner's time stamp means the focus is on Save.
        before = self.clipboard_stamp()
        self.x.xdotool("key", "Print")
        wait_until(lambda: self.clipboard_stamp() not in (b"", before), 60, "the capture on the clipboard")
        win = wait_until(lambda: self.x.main_window(self.proc), 60, "the main window after Print Screen")
        self.activate(win)

    def activate(self, win):
        """Keys typed next go to the active window: make sure it is ours, as a user would."""
        active = lambda: self.x.xdotool("getactivewindow", check=False) == str(win)
        try:
            wait_until(active, 5, "the main window to be active")
        except AssertionError:
            self.x.xdotool("windowactivate", "--sync", win, check=False)
            wait_until(active, 60, "the main window to be active")
        self.x.settle()

    def press_print(self):
        # Print Screen leaves the focus on Save; Print comes just before it.
        self.x.xdotool("key", "shift+Tab")
        self.x.xdotool("key", "space")

    def open_settings(self):
        # From Save, two steps back is Settings.
        self.x.xdotool("key", "shift+Tab")
        self.x.xdotool("key", "shift+Tab")
        self.x.xdotool("key", "space")
        self.x.settle()
        return wait_until(lambda: self.find_fields(), 60, "the three settings fields on screen")

    def find_fields(self):
        """Screen rectangles of the three settings fields: the white boxes of the panel."""
        shot = self.x.screenshot()
        win = self.x.main_window(self.proc)
        if not win:
            return None
        wx, wy, ww, wh = self.x.window_geometry(win)
        region = shot.crop((wx, wy, wx + ww, wy + wh))
        boxes = [(l + wx, t + wy, r + wx, b + wy) for l, t, r, b in white_boxes(region)]
        # Three boxes of one size, one above the other.
        for first in boxes:
            column = [b for b in boxes if abs(b[0] - first[0]) <= 2 and abs((b[2] - b[0]) - (first[2] - first[0])) <= 2]
            if len(column) == 3:
                return sorted(column, key=lambda b: b[1])
        return None

    def set_field(self, box, text):
        cx, cy = (box[0] + box[2]) // 2, (box[1] + box[3]) // 2
        self.x.xdotool("mousemove", cx, cy)
        self.x.xdotool("click", "1")       # a click selects the whole text
        if text.startswith("-"):           # xdotool would read it as an option
            self.x.xdotool("key", "minus")
            text = text[1:]
        self.x.xdotool("type", "--delay", "20", text)

    def accept_settings(self, fields):
        # From the last field, Tab reaches OK; OK leaves the focus on Print.
        self.set_field(fields[2], self._zoom)
        self.x.xdotool("key", "Tab")
        self.x.xdotool("key", "space")
        self.x.settle()

    def configure(self, left, top, zoom):
        fields = self.open_settings()
        self.set_field(fields[0], left)
        self.set_field(fields[1], top)
        self._zoom = zoom
        self.accept_settings(fields)
        wait_until(lambda: self.find_fields() is None, 60, "the settings panel to close")

    def message_box_text(self):
        """Text of the open message box (published on its window), then closes it."""
        def published():
            for name in ("Information", "Erreur"):
                for win in self.named_windows(name):
                    text = self._published_text(win)
                    if text is not None:
                        return win, text
            return None
        box, text = wait_until(published, 60, "a message box with its published text")
        self.x.xdotool("windowactivate", "--sync", box, check=False)
        self.x.xdotool("key", "Return")
        wait_until(lambda: box not in self.x.find_windows(pid=self.proc.pid, visible=True), 10,
                   "the message box to close")
        return text

    def _published_text(self, box):
        env = dict(self.x.env, LC_ALL="C.UTF-8")
        r = subprocess.run(["xprop", "-id", str(box), "_PIXALUNE_MESSAGE_TEXT"], env=env,
                           stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=10)
        out = r.stdout.decode("utf-8", errors="replace").strip()
        m = re.match(r'_PIXALUNE_MESSAGE_TEXT(?:\([^)]*\))? = "(.*)"$', out, re.S)
        if not m:
            return None
        value = m.group(1)
        if "\\" in value:  # octal escapes of the UTF-8 bytes
            value = value.encode("latin-1", "backslashreplace").decode("unicode_escape").encode("latin-1").decode("utf-8")
        return value

    def assert_alive(self):
        self.assertIsNone(self.proc.poll(), "the program ended")
        self.assertTrue(self.x.main_window(self.proc), "the main window is gone")

    # ---- tests -------------------------------------------------------------
    def test_print_screen_then_print_places_the_picture_at_the_margins(self):
        self.cups.add_default_pdf_queue()
        self.start_program()
        self.capture_screen()
        self.press_print()

        pdf = self.pdfs.take_one(self.cups)
        pages, page_w_pt, page_h_pt = page_info(pdf)
        self.assertEqual(pages, 1)
        page_w_px = round(page_w_pt / 72 * PRINTER_DPI)  # the printable width: cups-pdf prints edge to edge
        box, size = picture_box(pdf, self.workdir)
        self.assertIsNotNone(box, "the page is blank")
        left, top, right, bottom = box
        # First print after start-up: the fields' 10 mm, zoom 100. A full-screen
        # capture spans the printable width (so runs off by the margin on the
        # right) and is three quarters of it high.
        self.assertAlmostEqual(left, render_px(margin_px(10)), delta=TOLERANCE)
        self.assertAlmostEqual(top, render_px(margin_px(10)), delta=TOLERANCE)
        self.assertAlmostEqual(right, size[0], delta=TOLERANCE)
        height = int(page_w_px * 1.0 * 600 / 800 * 768 / 768)
        self.assertAlmostEqual(bottom, render_px(margin_px(10) + height), delta=TOLERANCE)
        self.assert_alive()

    def test_the_job_carries_the_captured_pixels_losslessly(self):
        from PIL import Image, ImageChops
        self.cups.add_default_pdf_queue()
        self.start_program()
        screen = self.x.screenshot().convert("RGB")
        self.capture_screen()
        self.press_print()
        self.pdfs.take_one(self.cups)

        documents = wait_until(self.cups.job_documents, 60, "the job's document in the spool")
        self.assertEqual(len(documents), 1, documents)
        listing = subprocess.run(["pdfimages", "-list", documents[0]], stdout=subprocess.PIPE, check=True,
                                 timeout=60).stdout.decode()
        print(listing, file=sys.stderr)
        rows = [line.split() for line in listing.splitlines()[2:] if line.strip()]
        images = [r for r in rows if r[2] == "image"]
        self.assertEqual(len(images), 1, listing)
        # Columns: page num type width height color comp bpc enc ...
        self.assertEqual((int(images[0][3]), int(images[0][4])), screen.size, listing)
        self.assertNotIn(images[0][8], ("jpeg", "jpx"), "the picture is sent with a lossy encoding")
        out = os.path.join(self.workdir, "embedded")
        subprocess.run(["pdfimages", "-png", documents[0], out], check=True, timeout=60)
        embedded = Image.open(out + "-000.png").convert("RGB")
        diff = ImageChops.difference(embedded, screen)
        self.assertIsNone(diff.getbbox(), "the embedded picture differs from the capture in %s" % (diff.getbbox(),))
        self.assert_alive()

    def test_the_first_print_uses_the_default_queue_s_own_paper_and_borders(self):
        self.cups.add_default_pdf_queue(letter_ppd(self.workdir))
        self.start_program()
        self.capture_screen()
        self.press_print()
        self.pdfs.take_one(self.cups)

        document = wait_until(self.cups.job_documents, 60, "the job's document in the spool")[0]
        pages, page_w_pt, page_h_pt = page_info(document)
        self.assertEqual((pages, round(page_w_pt), round(page_h_pt)), (1, 612, 792))
        box, _ = picture_box(document, self.workdir)
        self.assertIsNotNone(box, "the page is blank")
        border_px = 18 * PRINTER_DPI // 72
        # The fields' 10 mm from the printable area's corner, 18 pt in from the paper's.
        self.assertAlmostEqual(box[0], render_px(border_px + margin_px(10)), delta=TOLERANCE)
        self.assertAlmostEqual(box[1], render_px(border_px + margin_px(10)), delta=TOLERANCE)
        # The 1024-pixel capture spans the printable width, 612 - 2 * 18 pt = 8 in.
        listing = subprocess.run(["pdfimages", "-list", document], stdout=subprocess.PIPE, check=True,
                                 timeout=60).stdout.decode()
        image = [line.split() for line in listing.splitlines()[2:] if line.strip()][0]
        self.assertEqual(int(image[12]), 1024 // 8, listing)
        self.assert_alive()

    def test_without_default_printer_the_error_box_names_it(self):
        # No queue at all on this cupsd.
        self.start_program()
        self.capture_screen()
        self.press_print()
        text = self.message_box_text()
        self.assertIn(NO_PRINTER, text)
        self.assertEqual(self.pdfs.new_files(), [])
        self.assert_alive()

    def test_settings_place_and_size_the_picture(self):
        self.cups.add_default_pdf_queue()
        self.start_program()
        self.capture_screen()
        self.configure("20", "30", "50")
        self.x.xdotool("key", "space")   # the focus is on Print after OK

        pdf = self.pdfs.take_one(self.cups)
        pages, page_w_pt, _ = page_info(pdf)
        self.assertEqual(pages, 1)
        page_w_px = round(page_w_pt / 72 * PRINTER_DPI)
        box, _ = picture_box(pdf, self.workdir)
        left, top, right, bottom = box
        width = int(page_w_px * 0.5 * 1024 / 1024)
        height = int(page_w_px * 0.5 * 600 / 800 * 768 / 768)
        self.assertAlmostEqual(left, render_px(margin_px(20)), delta=TOLERANCE)
        self.assertAlmostEqual(top, render_px(margin_px(30)), delta=TOLERANCE)
        self.assertAlmostEqual(right, render_px(margin_px(20) + width), delta=TOLERANCE)
        self.assertAlmostEqual(bottom, render_px(margin_px(30) + height), delta=TOLERANCE)
        self.assert_alive()

    def test_extreme_settings_neither_crash_nor_hang(self):
        self.cups.add_default_pdf_queue()
        self.start_program()
        self.capture_screen()
        # Beyond what a page coordinate holds: refused with a message, no job.
        for left, zoom in (("10", "2147483647"), ("-2147483648", "100"), ("10", "-2147483648")):
            self.configure(left, "10", zoom)
            self.x.xdotool("key", "space")
            self.assertIn("hors des limites", self.message_box_text())
            self.assert_alive()
            self.capture_screen()
        self.assertEqual(self.pdfs.new_files(), [])
        # Huge but representable, negative, zero: each is one job of one page.
        for left, top, zoom in (("10", "10", "400000"), ("100", "10", "-50"), ("-2000", "-3000", "100"),
                                ("10", "10", "0")):
            self.configure(left, top, zoom)
            self.x.xdotool("key", "space")
            pdf = self.pdfs.take_one(self.cups, timeout=120)
            self.assertEqual(page_info(pdf)[0], 1, (left, top, zoom))
            self.assert_alive()
            self.capture_screen()

    def open_printer_setup(self, fields, title):
        """Clicks the printer button of the open settings panel; returns the setup
        dialog, found by its exact title."""
        # The printer button sits above and left of the first field: in design
        # units its centre is 104 left and 56.5 up of the field's centre, scaled
        # like the field (33 design units wide, its white inside 2 less).
        l, t, r, b = fields[0]
        scale = (r - l + 2) / 33
        cx, cy = (l + r) / 2 - 104 * scale, (t + b) / 2 - 56.5 * scale
        self.x.xdotool("mousemove", int(cx), int(cy))
        self.x.xdotool("click", "1")
        return wait_until(lambda: self.named_windows(title), 60, "the print setup dialog titled %s" % title)[0]

    def close_printer_setup(self, dialog):
        self.x.xdotool("windowactivate", "--sync", dialog, check=False)
        self.x.xdotool("key", "Escape")
        wait_until(lambda: dialog not in self.x.find_windows(pid=self.proc.pid, visible=True), 60,
                   "the print setup dialog to close")

    def test_cancelled_printer_setup_keeps_the_printer(self):
        self.cups.add_default_pdf_queue()
        self.start_program()
        self.capture_screen()
        fields = self.open_settings()
        self.close_printer_setup(self.open_printer_setup(fields, "Configuration de l'impression"))
        # OK has the focus after the dialog; the panel closes and Print follows.
        self.activate(self.x.main_window(self.proc))
        self.x.xdotool("key", "space")
        wait_until(lambda: self.find_fields() is None, 60, "the settings panel to close")
        self.x.xdotool("key", "space")
        pdf = self.pdfs.take_one(self.cups)
        self.assertEqual(page_info(pdf)[0], 1)
        self.assert_alive()

    def test_the_printer_setup_dialog_is_titled_in_the_language_the_program_started_in(self):
        # The settings file as a switch to English and a restart leave it.
        with open(os.path.join(self.x.env["XDG_CONFIG_HOME"], "Pixalune.ini"), "wb") as f:
            f.write(b"[Param\xe9trage]\r\nLangue=en\r\n")
        self.cups.add_default_pdf_queue()
        self.start_program()
        self.capture_screen()
        dialog = self.open_printer_setup(self.open_settings(), "Print Setup")
        # The title as the window manager reads it, in both of its properties.
        for prop in ("WM_NAME", "_NET_WM_NAME"):
            r = self.x.run(["xprop", "-id", str(dialog), prop], check=False)
            self.assertEqual(r.stdout.decode().strip().split(" = ", 1)[-1], '"Print Setup"', r.stdout)
        self.assertFalse(self.named_windows("Configuration de l'impression"))
        self.close_printer_setup(dialog)
        self.assert_alive()

    def test_removed_queue_is_reported_on_the_next_print(self):
        self.cups.add_default_pdf_queue()
        self.start_program()
        self.capture_screen()
        self.press_print()
        self.pdfs.take_one(self.cups)
        self.cups.remove_queue()
        self.capture_screen()
        self.press_print()
        self.assertIn(NO_PRINTER, self.message_box_text())
        self.assert_alive()


if __name__ == "__main__":
    unittest.main()
