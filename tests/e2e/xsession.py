"""A private X11 session for the end-to-end tests and for `make run`.

XSession starts Xvfb (on a free display, found with -displayfd), openbox with a
configuration that binds no keys (so Print reaches the program under test) and,
on request, trayer as the notification-area host. Every process it starts is
tracked by its PID and stopped by stop(), in reverse order. Every wait is bounded
and waits for a condition.
"""

import os
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
OPENBOX_RC = os.path.join(HERE, "openbox-rc.xml")


def _default_binary(env_name, *candidates):
    value = os.environ.get(env_name)
    if value:
        return value
    root = os.path.dirname(os.path.dirname(HERE))
    for c in candidates:
        path = os.path.join(root, c)
        if os.path.exists(path):
            return path
    return candidates[-1]


PIXALUNE_BIN = _default_binary("PIXALUNE_BIN", "build/default/pixalune")
E2E_TOOL = _default_binary("PIXALUNE_E2E_TOOL", "build/default/tests/e2e/pixalune_e2e_tool")

# The save dialog's title in either interface language (an xdotool name pattern).
SAVE_DIALOG_TITLES = "(Enregistrer sous|Save As)"

# The save dialog's filters, in their order: (FilterIndex, extension it appends,
# the format PIL reports for the file, the JPEG quality or None).
SAVE_FILTERS = [
    (1, ".jpg", "JPEG", 100),
    (2, ".jpg", "JPEG", 75),
    (3, ".bmp", "BMP", None),
    (4, ".gif", "GIF", None),
    (5, ".png", "PNG", None),
]


# How long the save dialog is given to act on an Enter before it is taken as lost:
# far above what the sanitizer build takes on a loaded machine (about 2 s).
ENTER_ACTED_ON = 10

# The titles of the program's message boxes (the framework's French ones).
MESSAGE_BOX_TITLES = ("Information", "Erreur", "Avertissement", "Confirmation")


def decode_xprop_string(raw):
    """xprop prints a string property quoted, with C escapes for control and
    non-ASCII bytes (or the UTF-8 itself, depending on the locale)."""
    value = raw.split(b"=", 1)[1].strip()
    if value.startswith(b'"') and value.endswith(b'"'):
        value = value[1:-1]
    return value.decode("unicode_escape").encode("latin-1").decode("utf-8")


def completion_expected(typed, filter_index):
    """Whether the save dialog's name field lists completions for `typed`: the names
    in its folder that begin with it, among the folders and the files the chosen
    filter shows (hidden names are not listed)."""
    folder, base = os.path.split(typed)
    if not os.path.isabs(typed) or not base or not os.path.isdir(folder):
        return False
    extension = SAVE_FILTERS[filter_index - 1][1]
    for name in os.listdir(folder):
        if name.startswith(base) and not name.startswith(".") and (
                name.endswith(extension) or os.path.isdir(os.path.join(folder, name))):
            return True
    return False


class TimeoutExpired(AssertionError):
    pass


def wait_until(condition, timeout, what, interval=0.05):
    """Polls condition() until it returns a true value; fails naming `what`."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise TimeoutExpired("timed out after %.1fs waiting for %s" % (timeout, what))
        time.sleep(interval)


class XSession:
    def __init__(self, width=1280, height=800, depth=24, window_manager=True, tray=True):
        self.width, self.height, self.depth = width, height, depth
        self.window_manager, self.tray = window_manager, tray
        self.procs = []  # (name, Popen), in start order
        self.tmp = None
        self.display = None
        self.env = None

    # ---- lifecycle -------------------------------------------------------
    def __enter__(self):
        self.start()
        return self

    def __exit__(self, *exc):
        self.stop()
        return False

    def start(self):
        # A start that fails half way stops what it had started: `with` does not
        # call __exit__ when __enter__ raises.
        try:
            self._start()
        except BaseException:
            self.stop()
            raise

    def _start(self):
        self.tmp = tempfile.mkdtemp(prefix="pixalune-x-")
        self._start_xvfb()
        home = os.path.join(self.tmp, "home")
        runtime = os.path.join(self.tmp, "runtime")
        for d in (home, runtime, os.path.join(home, ".config")):
            os.makedirs(d, mode=0o700, exist_ok=True)
        self.env = dict(os.environ)
        self.env.update({
            "DISPLAY": self.display,
            "HOME": home,
            "XDG_CONFIG_HOME": os.path.join(home, ".config"),
            "XDG_RUNTIME_DIR": runtime,
            "QT_QPA_PLATFORM": "xcb",
            "NO_AT_BRIDGE": "1",
        })
        self.env.pop("WAYLAND_DISPLAY", None)
        # No desktop of its own: the program's advice is the general one.
        self.env.pop("XDG_CURRENT_DESKTOP", None)
        self.env.pop("SESSION_MANAGER", None)
        if self.window_manager:
            self.spawn("openbox", ["openbox", "--config-file", OPENBOX_RC, "--sm-disable"])
            wait_until(self._wm_running, 20, "openbox to manage the screen")
        if self.tray:
            self._start_tray()

    def _start_tray(self):
        # trayer now and then ends or never maps its window on a fresh display; a few
        # bounded attempts keep that from failing a test that is about something else.
        argv = ["trayer", "--edge", "top", "--align", "right", "--widthtype", "pixel",
                "--width", "96", "--heighttype", "pixel", "--height", "32",
                "--SetDockType", "true", "--expand", "false", "--transparent", "false",
                "--monitor", "primary"]
        for attempt in range(3):
            proc = self.spawn("trayer", argv)
            try:
                wait_until(lambda: self.find_windows(cls="trayer", visible=True) or proc.poll() is not None,
                           10, "trayer's window")
            except TimeoutExpired:
                pass
            if proc.poll() is None and self.find_windows(cls="trayer", visible=True):
                return
            self.end(proc)
        raise TimeoutExpired("trayer did not show its window in three attempts")

    def _start_xvfb(self):
        screen = "%dx%dx%d" % (self.width, self.height, self.depth)
        self._start_display_server(
            "Xvfb", ["Xvfb", "-screen", "0", screen, "-nolisten", "tcp", "-noreset"])

    def _start_display_server(self, name, argv):
        """Starts an X server that reports its display number on -displayfd."""
        rfd, wfd = os.pipe()
        proc = subprocess.Popen(argv[:1] + ["-displayfd", str(wfd)] + argv[1:],
                                pass_fds=(wfd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(wfd)
        self.procs.append((name, proc))
        data = b""
        deadline = time.monotonic() + 20
        while not data.endswith(b"\n"):
            left = deadline - time.monotonic()
            if left <= 0 or proc.poll() is not None:
                os.close(rfd)
                raise TimeoutExpired("%s did not report a display" % name)
            ready, _, _ = select.select([rfd], [], [], left)
            if ready:
                chunk = os.read(rfd, 64)
                if not chunk:
                    break
                data += chunk
        os.close(rfd)
        self.display = ":" + data.decode().strip()

    def stop(self):
        for name, proc in reversed(self.procs):
            self._end(proc)
        self.procs = []
        if self.tmp:
            shutil.rmtree(self.tmp, ignore_errors=True)
            self.tmp = None

    @staticmethod
    def _end(proc, timeout=5):
        if proc.poll() is not None:
            return
        proc.send_signal(signal.SIGTERM)
        try:
            proc.wait(timeout)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait(timeout)

    def end(self, proc):
        """Stops one process this session started."""
        self._end(proc)
        self.procs = [(n, p) for n, p in self.procs if p is not proc]

    # ---- processes -------------------------------------------------------
    def spawn(self, name, argv, env=None, **kwargs):
        kwargs.setdefault("stdout", subprocess.DEVNULL)
        kwargs.setdefault("stderr", subprocess.DEVNULL)
        proc = subprocess.Popen(argv, env=env or self.env, **kwargs)
        self.procs.append((name, proc))
        return proc

    def run(self, argv, check=True, timeout=30, **kwargs):
        kwargs.setdefault("stdout", subprocess.PIPE)
        kwargs.setdefault("stderr", subprocess.PIPE)
        return subprocess.run(argv, env=self.env, check=check, timeout=timeout, **kwargs)

    def start_pixalune(self, stderr=None, extra_env=None, timeout=90):
        """Starts the program and waits until its hotkeys are registered. Unless the
        caller takes its standard error, it is kept in a file and shown on failure."""
        env = dict(self.env)
        env.update(extra_env or {})
        log = None
        if stderr is None:
            log = open(os.path.join(self.tmp, "pixalune-%d.err" % time.monotonic_ns()), "w+b")
            stderr = log
        proc = self.spawn("pixalune", [PIXALUNE_BIN], env=env, stderr=stderr)
        try:
            wait_until(lambda: self._started(proc) or proc.poll() is not None, timeout,
                       "pixalune to register its hotkeys")
            if proc.poll() is not None:
                raise AssertionError("pixalune ended at start-up with code %s" % proc.returncode)
        except AssertionError as e:
            if log:
                log.seek(0)
                raise AssertionError("%s; its standard error ends with:\n%s"
                                     % (e, log.read()[-2000:].decode(errors="replace"))) from None
            raise
        finally:
            if log:
                log.close()
        return proc

    def _started(self, proc):
        """True once start-up has passed the hotkey registration. With a tray host, the
        icon (added after the hotkeys) says so without touching the keys: probing the
        key with a grab of our own could make the program's own grab fail."""
        if self.tray:
            return bool(self.find_windows(pid=proc.pid, visible=True))
        return self.print_key_grabbed()

    def show_pattern(self, title="pixalune-pattern", geometry=None, all_monitors=False):
        """Shows the known picture (full screen, or a window of the given geometry)."""
        argv = [E2E_TOOL, "pattern", "--title", title]
        if geometry:
            argv += ["--geometry", geometry]
        if all_monitors:
            argv.append("--all-monitors")
        proc = self.spawn("pattern", argv, stdout=subprocess.PIPE)
        wait_until(lambda: self.find_windows(name=title, visible=True), 20, "the pattern window")
        self.settle()
        return proc

    # ---- X queries and input ---------------------------------------------
    def xdotool(self, *args, check=True):
        return self.run(["xdotool"] + [str(a) for a in args], check=check).stdout.decode().strip()

    def find_windows(self, name=None, cls=None, pid=None, visible=False):
        argv = ["xdotool", "search"]
        if visible:
            argv.append("--onlyvisible")
        if pid is not None:
            argv += ["--pid", str(pid)]
        if name is not None:
            argv += ["--name", "^%s$" % name]
        elif cls is not None:
            argv += ["--class", cls]
        elif pid is None:
            argv += ["--name", ".*"]
        out = self.run(argv, check=False).stdout.decode().split()
        return [int(w) for w in out]

    def window_geometry(self, window):
        """(x, y, width, height) of a window's own area, in root coordinates, as the
        server reports it (xdotool's geometry counts a frame's decorations twice)."""
        out = self.run(["xwininfo", "-id", str(window)]).stdout.decode()
        fields = {}
        for line in out.splitlines():
            key, _, value = line.strip().partition(":")
            fields[key] = value.strip()
        return (int(fields["Absolute upper-left X"]), int(fields["Absolute upper-left Y"]),
                int(fields["Width"]), int(fields["Height"]))

    def frame_geometry(self, window):
        """(x, y, width, height) of a window with its window-manager decorations."""
        cx, cy, cw, ch = self.window_geometry(window)
        out = self.run(["xprop", "-id", str(window), "_NET_FRAME_EXTENTS"], check=False).stdout.decode()
        left = right = top = bottom = 0
        if "=" in out:
            left, right, top, bottom = [int(v) for v in out.split("=")[1].split(",")]
        return cx - left, cy - top, cw + left + right, ch + top + bottom

    def _wm_running(self):
        r = self.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], check=False)
        return r.returncode == 0 and b"window id" in r.stdout

    def print_key_grabbed(self):
        return self.run([E2E_TOOL, "keygrab", "check"], check=False).returncode == 0

    def settle(self):
        """Waits until the server has handled every request sent so far."""
        self.run(["xdotool", "getmouselocation"], check=False)
        self.run(["xprop", "-root", "_NET_ACTIVE_WINDOW"], check=False)

    # ---- the program's windows ----------------------------------------------
    def window_geometry_or_none(self, window):
        """window_geometry, or None for a window that is gone (a box closing meanwhile)."""
        try:
            return self.window_geometry(window)
        except subprocess.CalledProcessError:
            return None

    def main_window(self, proc):
        """The program's main window when it is shown, else None (the tray icon is
        small, the overlay, the save dialog and message boxes have other titles)."""
        for w in self.find_windows(pid=proc.pid, visible=True):
            if self.window_name(w) != "Pixalune":
                continue
            geometry = self.window_geometry_or_none(w)
            if geometry and geometry[2] > 100:
                return w
        return None

    def tray_icon(self, proc):
        """The program's icon inside the tray host's window, as (window, centre x,
        centre y), or None while there is none."""
        trayers = self.find_windows(cls="trayer", visible=True)
        if not trayers:
            return None
        tray = self.window_geometry_or_none(trayers[0])
        if not tray:
            return None
        tx, ty, tw, th = tray
        for w in self.find_windows(pid=proc.pid, visible=True):
            geometry = self.window_geometry_or_none(w)
            if not geometry:
                continue
            gx, gy, gw, gh = geometry
            if tx <= gx and gx + gw <= tx + tw and ty <= gy and gy + gh <= ty + th and gw > 0:
                return w, gx + gw // 2, gy + gh // 2
        return None

    def other_windows(self, proc):
        """Visible windows of the program other than its main window and tray icon:
        a message box, a dialog left open."""
        main = self.main_window(proc)
        return [w for w in self.find_windows(pid=proc.pid, visible=True)
                if w != main and self.window_geometry(w)[2] > 64]

    def window_name(self, window):
        return self.run(["xdotool", "getwindowname", str(window)], check=False).stdout.decode().strip()

    def press_print(self, proc, timeout=20):
        """Print Screen with the main window hidden; returns the main window once the
        capture has shown it."""
        if self.main_window(proc):
            raise AssertionError("the main window is already shown: Print would not show it")
        self.xdotool("key", "Print")
        return wait_until(lambda: self.main_window(proc), timeout, "the main window after Print Screen")

    def save_through_dialog(self, proc, main, typed, filter_index, target, timeout=30):
        """From a capture (focus on Save): Enter opens the real save dialog, filter
        `filter_index` (1-based) is chosen, `typed` is entered as the name and Enter
        confirms; waits for `target` to be written and the dialog to close."""
        self.confirm_save_dialog(proc, self.open_save_dialog(main, timeout), typed, filter_index, timeout)
        wait_until(lambda: os.path.exists(target), timeout, "%s to be written" % target)
        wait_until(lambda: not self.find_windows(name=SAVE_DIALOG_TITLES, visible=True), timeout,
                   "the save dialog to close")

    def open_save_dialog(self, main, timeout=30):
        """Enter on the focused Save button; returns the dialog's window."""
        self.xdotool("windowactivate", "--sync", main, check=False)
        self.xdotool("key", "Return")  # the capture leaves the focus on Save
        dialog = wait_until(lambda: self.find_windows(name=SAVE_DIALOG_TITLES, visible=True), timeout,
                            "the save dialog")
        return dialog[0]

    def confirm_save_dialog(self, proc, dialog, typed, filter_index, timeout=30):
        """Chooses the filter, types the name and confirms, as a careful user does: the
        filter first, while the name field shows no completion list that could take
        the keys, then the name, and Enter once the completion list has closed."""
        self.xdotool("windowactivate", "--sync", dialog, check=False)
        # The name field has the focus; the filter list follows it, Home is its first entry.
        self.xdotool("key", "Tab", "Home", *(["Down"] * (filter_index - 1)))
        self.xdotool("key", "shift+Tab", "ctrl+a")
        self.type_text(typed)
        if completion_expected(typed, filter_index):
            # The list shows once the program has read the keys, later on a loaded
            # machine: it is waited for, or it would show after the check and take the Enter.
            try:
                wait_until(lambda: self.popup_windows(proc), 10, "the name field's completion list")
            except TimeoutExpired:
                pass  # the folder changed meanwhile: no list to close

        self.close_completion_list(proc, dialog, timeout)
        self.accept_save_dialog(proc, dialog, timeout)

    def accept_save_dialog(self, proc, dialog, timeout=30):
        """Enter until the dialog has closed. On a loaded machine an Enter can be lost: the
        sanitizer build was seen with the dialog still open after it, the name typed, the
        keyboard on the dialog and no list shown. The likely taker is the name field's
        completion list, which comes and goes as the program reads the typed folders,
        later than the typing. Enter is pressed again only while the dialog still has the
        keyboard and after it has had time to act on the last one, so that no Enter
        reaches what the save shows next."""
        deadline = time.monotonic() + timeout
        presses = 0
        while True:
            self.close_completion_list(proc, dialog, max(1.0, deadline - time.monotonic()))
            self.focus_window(dialog, max(1.0, deadline - time.monotonic()))
            self.xdotool("key", "Return")
            presses += 1
            try:
                wait_until(lambda: dialog not in self.find_windows(name=SAVE_DIALOG_TITLES, visible=True),
                           max(1.0, min(ENTER_ACTED_ON, deadline - time.monotonic())), "the save dialog to close")
                if presses > 1:
                    print("the save dialog closed on the Enter pressed %d times" % presses, file=sys.stderr)
                return presses
            except TimeoutExpired:
                if time.monotonic() > deadline:
                    raise TimeoutExpired("the save dialog stayed open after %d presses of Enter in %.1fs"
                                         % (presses, timeout)) from None

    def focus_window(self, window, timeout=20):
        """Activates `window` and waits until the server gives it the keyboard: keys sent
        before then go to the window that had it."""
        def focused():
            if self.xdotool("getwindowfocus", "-f", check=False) == str(window):
                return True
            self.xdotool("windowactivate", "--sync", window, check=False)
            return False
        wait_until(focused, timeout, "window %d to have the keyboard" % window, interval=0.2)

    def close_completion_list(self, proc, dialog, timeout=30):
        def closed():
            if not self.popup_windows(proc):
                return True
            # A click on the dialog's margin closes the list, as a user would; should the
            # list have closed by itself meanwhile, the click lands on nothing. No --sync:
            # the pointer is often already there, and xdotool then waits 15 s for a motion
            # that never comes; the server moves it before it clicks anyway.
            left, top, _, height = self.window_geometry(dialog)
            self.xdotool("mousemove", left + 2, top + height - 2, "click", 1)
            return False
        wait_until(closed, timeout, "the name field's completion list to close", interval=1)

    def type_text(self, text):
        """Types `text` at the keyboard focus. Characters the keyboard map lacks (é...)
        get a key of their own first: xdotool's own passing remapping is undone before
        a Qt program has read the key, which then types nothing."""
        self._map_keys_for(text)
        self.xdotool("type", "--delay", "5", text)

    def _map_keys_for(self, text):
        mapped = self.__dict__.setdefault("_mapped_characters", set())
        wanted = sorted({c for c in text if ord(c) > 126} - mapped)
        if not wanted:
            return
        table = self.run(["xmodmap", "-pke"]).stdout.decode().splitlines()
        free = [int(line.split()[1]) for line in table if not line.partition("=")[2].strip()]
        for c in wanted:
            if not free:
                raise AssertionError("no free key left to type %r" % c)
            # X keysyms: Latin-1 characters are their own code, others 0x1000000 + code.
            keysym = ord(c) if ord(c) <= 0xFF else 0x1000000 + ord(c)
            self.run(["xmodmap", "-e", "keycode %d = 0x%08x" % (free.pop(), keysym)])
            mapped.add(c)

    def popup_windows(self, proc):
        """The program's visible top-level windows that no window manager handles: a
        completion list, a menu, a tool tip (not the tray icon, which lives inside
        the tray's window)."""
        popups = []
        for w in self.find_windows(pid=proc.pid, visible=True):
            info = self.run(["xwininfo", "-id", str(w)], check=False).stdout.decode()
            tree = self.run(["xwininfo", "-id", str(w), "-children"], check=False).stdout.decode()
            if "Override Redirect State: yes" in info and "(the root window)" in tree.split("Parent window id:")[-1]:
                popups.append(w)
        return popups

    def message_boxes(self, proc):
        """The program's message boxes on screen: (window, title, text) each."""
        boxes = []
        for w in self.find_windows(pid=proc.pid, visible=True):
            title = self.window_name(w)
            if title in MESSAGE_BOX_TITLES:
                boxes.append((w, title, self.message_text(w)))
        return boxes

    def message_text(self, window):
        """The text a message box publishes on its window (_PIXALUNE_MESSAGE_TEXT)."""
        r = self.run(["xprop", "-id", str(window), "_PIXALUNE_MESSAGE_TEXT"], check=False)
        return decode_xprop_string(r.stdout.strip()) if b"=" in r.stdout else None

    def answer_box(self, proc, window, key, timeout=20):
        """Presses `key` in a message box until it closes (a loaded machine may be slow
        to give it the focus)."""
        deadline = time.monotonic() + timeout
        while window in self.find_windows(pid=proc.pid, visible=True):
            if time.monotonic() > deadline:
                raise TimeoutExpired("the message box did not close on %s" % key)
            self.xdotool("windowactivate", "--sync", window, check=False)
            self.xdotool("key", key, check=False)
            try:
                wait_until(lambda: window not in self.find_windows(pid=proc.pid, visible=True), 3,
                           "the message box to close")
            except TimeoutExpired:
                continue

    def minimize_after_save(self, proc, timeout=20):
        """After a save the focus is on Minimize: Enter hides the main window. The program
        gives the keyboard back to its main window once the dialog has gone, later on a
        loaded machine; an Enter sent before then goes to the window below."""
        main = wait_until(lambda: self.main_window(proc), timeout, "the main window")
        self.focus_window(main, timeout)
        self.xdotool("key", "Return")
        wait_until(lambda: not self.main_window(proc), timeout, "the main window to hide")

    def minimize_after_capture(self, proc, timeout=20):
        """After a capture the focus is on Save; Minimize follows it in the tab order."""
        self.xdotool("windowactivate", "--sync", self.main_window(proc), check=False)
        self.xdotool("key", "Tab", "Return")
        wait_until(lambda: not self.main_window(proc), timeout, "the main window to hide")

    # ---- pixels ------------------------------------------------------------
    def screenshot(self):
        """The whole screen as a PIL RGB image, read with a plain GetImage."""
        from PIL import Image
        path = os.path.join(self.tmp, "screen-%d.png" % time.monotonic_ns())
        self.run([E2E_TOOL, "screenshot", path])
        with Image.open(path) as img:
            return img.convert("RGB")

    def root_image(self):
        """The root window as a PIL RGB image, read by the tool in one plain GetImage
        without starting a Qt application: quick enough to poll, even at 4K. One
        monitor at depth 24 or 32, as the sessions here have."""
        from PIL import Image
        path = os.path.join(self.tmp, "root-%d.ppm" % time.monotonic_ns())
        self.run([E2E_TOOL, "rootimage", path])
        try:
            with Image.open(path) as img:
                return img.convert("RGB")
        finally:
            os.unlink(path)

    def stable_root_image(self, timeout=30):
        """The root window once two readings in a row agree (every window has painted)."""
        images = [self.root_image()]

        def settled():
            images.append(self.root_image())
            return images[-1].tobytes() == images[-2].tobytes()

        wait_until(settled, timeout, "the screen to stop changing", interval=0.2)
        return images[-1]

    def wait_for_screen(self, expected, timeout=30, what="the screen to show the expected picture"):
        """Waits until the root window shows `expected` (a PIL RGB image): after a
        program is killed its windows' places are repainted by the windows below, and
        a new tray icon is drawn some time after it appears. On failure the last
        reading and `expected` are kept, and the box that differs is named."""
        from PIL import ImageChops
        last = []

        def shown():
            last[:] = [self.root_image()]
            return last[0].tobytes() == expected.tobytes()

        try:
            wait_until(shown, timeout, what, interval=0.2)
        except TimeoutExpired as e:
            from image_checks import keep_for_inspection
            box = ImageChops.difference(expected, last[0]).getbbox() if last else None
            kept = keep_for_inspection("screen", images={"expected.png": expected, "shown.png": last[0]})
            raise TimeoutExpired("%s: the box %s still differs; kept in %s" % (e, box, kept)) from None

    def stable_screenshot(self, timeout=20):
        """A screenshot once two in a row agree (every window has painted)."""
        shots = [self.screenshot()]

        def settled():
            shots.append(self.screenshot())
            return shots[-1].tobytes() == shots[-2].tobytes()

        wait_until(settled, timeout, "the screen to stop changing", interval=0.2)
        return shots[-1]

    def clipboard_targets(self):
        r = self.run(["xclip", "-o", "-selection", "clipboard", "-t", "TARGETS"], check=False, timeout=10)
        return r.stdout.decode().split() if r.returncode == 0 else []

    def clipboard_image(self, mime="image/png"):
        """The clipboard's image as a PIL RGB image, or None when it offers none."""
        from PIL import Image
        import io
        r = self.run(["xclip", "-o", "-selection", "clipboard", "-t", mime], check=False, timeout=20)
        if r.returncode != 0 or not r.stdout:
            return None
        return Image.open(io.BytesIO(r.stdout)).convert("RGB")

    def set_clipboard_text(self, text):
        self.spawn("xclip", ["xclip", "-selection", "clipboard", "-i", "-loops", "1"], stdin=subprocess.PIPE)
        proc = self.procs[-1][1]
        proc.stdin.write(text.encode())
        proc.stdin.close()
