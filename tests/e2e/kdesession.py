"""A private headless KWin session for the end-to-end tests.

KdeSession runs KDE's real compositor (`kwin_wayland --virtual`, OpenGL through Mesa's
software renderer, which its screenshot interface needs) as the unprivileged test user
of WaylandSession, on a session bus of its own, with KDE's desktop portal started by
the bus on first use and shown only its own back end. Debian's kwin_wayland carries a
file capability that an unprivileged start on some kernels refuses, so a plain copy of
the binary runs.

KWin grants its restricted interfaces (the screenshot interface, fake input) only to a
program whose /proc/<pid>/exe is the Exec= of a desktop entry listing them; the session
writes those entries before KWin starts: the program's installed entry (made by the same
install step as a real install, for the program's copy), one for the reference
screenshot tool (tools/kwin_screenshot.py, run by a copy of the interpreter that the
entry names) and
one for the input tool. No check is bypassed. Every process is tracked by its PID and
stopped in reverse order; every wait is bounded and waits for a condition.
"""

import os
import shutil
import subprocess

from PIL import Image

from waylandsession import PATTERN_CORNER, WaylandSession
from xsession import E2E_TOOL, HERE, _default_binary, wait_until

KWIN = "/usr/bin/kwin_wayland"
SHOT_TOOL = os.path.join(HERE, "tools", "kwin_screenshot.py")
INPUT_TOOL = _default_binary("PIXALUNE_KWIN_INPUT", "build/default/tests/e2e/pixalune_kwin_input")
SOURCE_ROOT = os.path.dirname(os.path.dirname(HERE))
ENTRY_SOURCE = os.path.join(SOURCE_ROOT, "resources", "fr.orvandine.pixalune.desktop")
ENTRY_WRITER = os.path.join(SOURCE_ROOT, "cmake", "write_desktop_entry.cmake")
PORTALS = "/usr/share/xdg-desktop-portal/portals"
DISPLAY_NAME = "pixalune-kwin"
# KWin matches the executable, which for a script is its interpreter's real file;
# Debian's own entry for the interpreter names it too, and KWin takes whichever entry
# it finds first, so the tool runs under a copy of the interpreter of its own.
PYTHON = os.path.realpath("/usr/bin/python3")

# What the tier needs beyond the sway tier's packages, by the file that shows it is there.
NEEDED = {
    "kwin-wayland": KWIN,
    "xdg-desktop-portal-kde": os.path.join(PORTALS, "kde.portal"),
    "xdg-desktop-portal": "/usr/libexec/xdg-desktop-portal",
    "libkf5service-bin": "/usr/bin/kbuildsycoca5",
    "pipewire": "/usr/bin/pipewire",
    "plasma-wayland-protocols": INPUT_TOOL,
}


# Plasma's own shell and its panel with the system tray, for the tray's tests.
PLASMA_NEEDED = {
    "plasma-workspace": "/usr/bin/plasmashell",
    "kded5": "/usr/bin/kded5",
    "plasma-desktop": "/usr/share/plasma/shells/org.kde.plasma.desktop",
}


def missing_packages(plasma=False):
    """The packages the KDE tier lacks on this machine (an empty list when none);
    with `plasma`, those Plasma's shell needs too."""
    needed = dict(NEEDED, **(PLASMA_NEEDED if plasma else {}))
    return [name for name, path in needed.items() if not os.path.exists(path)]


# Linux key codes the tests press.
KEYS = {"Alt": 56, "Print": 99, "Escape": 1, "Return": 28, "Tab": 15}


class KdeSession(WaylandSession):
    def __init__(self, width=1280, height=1024, **kwargs):
        super().__init__(width=width, height=height, **kwargs)
        self.input = None
        self.shots = 0

    def _start(self):
        self._prepare_user_session()
        home = self.env["HOME"]
        self.env.update({
            "XDG_CURRENT_DESKTOP": "KDE",
            "KDE_FULL_SESSION": "true",
            "KDE_SESSION_VERSION": "5",
            "XDG_SESSION_TYPE": "wayland",
            "XDG_DATA_HOME": os.path.join(home, ".local", "share"),
            "XDG_CACHE_HOME": os.path.join(home, ".cache"),
            "XDG_DATA_DIRS": "/usr/local/share:/usr/share",
            "XDG_DESKTOP_PORTAL_DIR": self._portal_files(),
            "WAYLAND_DISPLAY": DISPLAY_NAME,
            "LIBGL_ALWAYS_SOFTWARE": "1",
        })
        # The KDE portal saves its picture in the user's Pictures folder.
        for folder in (".local/share/applications", ".cache", "Pictures"):
            os.makedirs(os.path.join(home, folder), exist_ok=True)
        for top, folders, _ in os.walk(home):
            for folder in folders:
                os.chown(os.path.join(top, folder), self.user.pw_uid, self.user.pw_gid)
        self._install_program_entry()
        self.shot_python = self._copy_tool(PYTHON, "kwin-screenshot-python")
        self.add_desktop_entry("pixalune-test-screenshot", self.shot_python, dbus="org.kde.KWin.ScreenShot2")
        input_tool = self._copy_tool(INPUT_TOOL, "kwin-input")
        self.add_desktop_entry("pixalune-test-input", input_tool, wayland="org_kde_kwin_fake_input")
        self._write_command_shortcuts()
        self._quiet_desktop()
        self.env["DBUS_SESSION_BUS_ADDRESS"] = self._bus("session")
        self._register_entries()
        self.spawn("pipewire", ["pipewire"])
        kwin = self._copy_tool(KWIN, "kwin_wayland")
        log = open(os.path.join(self.tmp, "sway.log"), "wb")
        try:
            proc = self.spawn("kwin", [kwin, "--virtual", "--width", str(self.width), "--height", str(self.height),
                                       "--socket", DISPLAY_NAME, "--no-lockscreen"],
                              # Its scripts' print() lines in its log: how it tells its windows.
                              env=dict(self.env, QT_LOGGING_RULES="kwin_scripting.debug=true"),
                              group=True, stdout=log, stderr=subprocess.STDOUT)
        finally:
            log.close()
        try:
            wait_until(lambda: proc.poll() is not None or self._screenshot_served(), 120,
                       "KWin and its screenshot interface")
            if proc.poll() is not None:
                raise AssertionError("kwin_wayland ended at start-up with code %s" % proc.returncode)
        except AssertionError as e:
            raise AssertionError("%s; its log ends with:\n%s" % (e, self.compositor_log()[-3000:])) from None
        self.input = self.spawn("input", [input_tool], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                stderr=None)
        self._expect("ready")

    def _portal_files(self):
        """Only KDE's portal back end, so that no other installed one answers."""
        folder = os.path.join(self.tmp, "portals")
        os.mkdir(folder)
        shutil.copyfile(os.path.join(PORTALS, "kde.portal"), os.path.join(folder, "kde.portal"))
        os.chmod(folder, 0o755)
        return folder

    def _bus(self, name):
        """A bus daemon of the session's own, its services started in the session's
        environment; returns its address once it listens."""
        path = os.path.join(self.tmp, name + "-bus")
        address = "unix:path=" + path
        with open(os.path.join(self.tmp, name + "-bus.log"), "wb") as log:
            self.spawn(name + "-bus", ["dbus-daemon", "--nofork", "--config-file=/usr/share/dbus-1/session.conf",
                                       "--address=" + address], group=True, stdout=log, stderr=subprocess.STDOUT)
        wait_until(lambda: os.path.exists(path), 20, "the %s bus" % name)
        return address

    def _screenshot_served(self):
        try:
            r = self.run(["gdbus", "introspect", "--session", "--dest", "org.kde.KWin", "--object-path",
                          "/org/kde/KWin/ScreenShot2"], check=False, timeout=20)
        except subprocess.TimeoutExpired:
            return False
        return b"CaptureWorkspace" in r.stdout

    def _install_program_entry(self):
        """The program's desktop entry as an install writes it, naming the program's
        copy of this session, where a user's own installs go."""
        resident = os.path.join(os.path.dirname(self.pixalune), "libexec", "pixalune")
        path = os.path.join(self.env["XDG_DATA_HOME"], "applications", "fr.orvandine.pixalune.desktop")
        subprocess.run(["cmake", "-DPIXALUNE_ENTRY_SOURCE=" + ENTRY_SOURCE, "-DPIXALUNE_ENTRY_OUTPUT=" + path,
                        "-DPIXALUNE_ENTRY_PROGRAM_DIR=" + resident, "-P", ENTRY_WRITER],
                       check=True, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=60)
        self._own(path)

    def add_desktop_entry(self, name, program, dbus=None, wayland=None):
        """A desktop entry granting `program` (an absolute path) KWin's restricted
        D-Bus or Wayland interfaces; registered by _register_entries()."""
        path = os.path.join(self.env["XDG_DATA_HOME"], "applications", name + ".desktop")
        lines = ["[Desktop Entry]", "Type=Application", "Name=%s" % name, "Exec=%s" % program]
        if dbus:
            lines.append("X-KDE-DBUS-Restricted-Interfaces=%s" % dbus)
        if wayland:
            lines.append("X-KDE-Wayland-Interfaces=%s" % wayland)
        with open(path, "w") as f:
            f.write("\n".join(lines) + "\n")
        self._own(path)

    def _quiet_desktop(self):
        """No launch feedback bouncing beside the pointer while a program starts: the
        screen then changes only when something under test changes it."""
        path = os.path.join(self.env["XDG_CONFIG_HOME"], "kwinrc")
        with open(path, "w") as f:
            f.write("[Plugins]\nstartupfeedbackEnabled=false\n")
        self._own(path)

    def _write_command_shortcuts(self):
        """The session's `bindings` as a user makes them in System Settings › Shortcuts
        › Add Command: a desktop entry running the command, and its key in KDE's
        shortcut settings, which KWin's global-shortcut service reads as it starts."""
        lines = []
        for number, (key, command) in enumerate(sorted(self.bindings.items())):
            name = "pixalune-command-%d.desktop" % number
            command = command.replace("{pixalune}", self.pixalune).replace("{session}", self.tmp)
            path = os.path.join(self.env["XDG_DATA_HOME"], "applications", name)
            with open(path, "w") as f:
                f.write("[Desktop Entry]\nType=Application\nName=Pixalune %d\nExec=%s\nNoDisplay=true\n"
                        "X-KDE-GlobalAccel-CommandShortcut=true\n" % (number, command))
            self._own(path)
            # A shortcut's entry: its key, its default, its name.
            lines += ["[%s]" % name, "_k_friendly_name=Pixalune %d" % number,
                      "_launch=%s,none,Pixalune %d" % (key, number), ""]
        if lines:
            path = os.path.join(self.env["XDG_CONFIG_HOME"], "kglobalshortcutsrc")
            with open(path, "w") as f:
                f.write("\n".join(lines))
            self._own(path)

    def _register_entries(self):
        """KDE finds desktop entries through its service cache, built as a user's
        session does."""
        self.run(["kbuildsycoca5", "--noincremental"], timeout=120)

    def start_plasma(self):
        """Plasma's shell, its panel with the system tray at the bottom of the screen,
        as a Plasma session starts it: kded5 (which keeps the tray's register of
        notification-area items) and plasmashell; once the tray hosts items."""
        for name, argv in (("kded5", ["kded5"]), ("plasmashell", ["plasmashell", "--no-respawn"])):
            with open(os.path.join(self.tmp, name + ".log"), "wb") as log:
                self.spawn(name, argv, env=dict(self.env, QT_QPA_PLATFORM="wayland"), stdout=log,
                           stderr=subprocess.STDOUT)
        wait_until(lambda: self.tray_watcher("IsStatusNotifierHostRegistered") == "true", 120,
                   "Plasma's system tray", interval=0.5)

    def tray_watcher(self, prop):
        """A property of the tray's register (org.kde.StatusNotifierWatcher), as gdbus
        prints it, or None while there is none."""
        try:
            r = self.run(["gdbus", "call", "--session", "--dest", "org.kde.StatusNotifierWatcher", "--object-path",
                          "/StatusNotifierWatcher", "--method", "org.freedesktop.DBus.Properties.Get",
                          "org.kde.StatusNotifierWatcher", prop], check=False, timeout=20)
        except subprocess.TimeoutExpired:
            return None
        text = r.stdout.decode().strip()
        return text[2:-3] if r.returncode == 0 and text.startswith("(<") else None

    def active_frame(self):
        """The active window's frame as KWin places it, (left, top, width, height),
        and its title: asked through a KWin script of one line."""
        self.scripts = getattr(self, "scripts", 0) + 1
        token = "pixalune-frame-%d" % self.scripts
        path = os.path.join(self.tmp, token + ".js")
        with open(path, "w") as f:
            f.write('var c = workspace.activeClient; var g = c ? c.frameGeometry : null;\n'
                    'print("%s " + (c ? [g.x, g.y, g.width, g.height, c.caption].join(" ") : "none"));\n' % token)
        os.chmod(path, 0o644)
        for method, args in (("loadScript", [path, token]), ("start", [])):
            self.run(["gdbus", "call", "--session", "--dest", "org.kde.KWin", "--object-path", "/Scripting",
                      "--method", "org.kde.kwin.Scripting." + method] + args, timeout=20)

        def answer():
            for line in self.compositor_log().splitlines():
                if line.startswith("js: %s " % token):
                    return line.split(" ", 2)[2]
            return None
        text = wait_until(answer, 30, "KWin's script to answer")
        self.run(["gdbus", "call", "--session", "--dest", "org.kde.KWin", "--object-path", "/Scripting",
                  "--method", "org.kde.kwin.Scripting.unloadScript", token], timeout=20)
        if text == "none":
            return None, None
        fields = text.split(" ", 4)
        return tuple(int(v) for v in fields[:4]), fields[4] if len(fields) > 4 else ""

    # ---- the hand and the eye ------------------------------------------------
    def _expect(self, word):
        line = self.input.stdout.readline().decode().strip()
        if line != word:
            raise AssertionError("the input tool said %r, not %r" % (line, word))

    def _command(self, line):
        self.input.stdin.write((line + "\n").encode())
        self.input.stdin.flush()
        self._expect("done")

    def press_key(self, key, modifiers=()):
        """A key press and release, with modifiers by their names in KEYS."""
        self._command("key " + " ".join(str(KEYS[k]) for k in list(modifiers) + [key]))

    def pointer_move(self, x, y):
        self._command("move %d %d" % (x, y))

    def pointer_press(self, button="button1"):
        self._command("press")

    def pointer_release(self, button="button1"):
        self._command("release")

    def screenshot(self, cursor=False):
        """The whole workspace as KWin itself pictures it, a PIL RGB image; with
        `cursor`, the pointer drawn in it, as KDE's portal draws it."""
        self.shots += 1
        path = os.path.join(self.tmp, "shot-%d.png" % self.shots)
        argv = [self.shot_python, self._copy_tool(SHOT_TOOL, "kwin_screenshot.py"), path] + (["--cursor"] if cursor else [])
        r = self.run(argv, check=False, timeout=60)
        if r.returncode != 0:
            raise AssertionError("KWin's screenshot failed: %s" % r.stderr.decode(errors="replace")[-1500:])
        try:
            with Image.open(path) as img:
                return img.convert("RGB")
        finally:
            os.unlink(path)

    def clipboard_bytes(self, mime):
        """The clipboard's content of one type, or None when it offers none (wl-paste
        waits forever on KWin's empty clipboard: that too is none)."""
        try:
            r = self.run(["wl-paste", "--no-newline", "--type", mime], check=False, timeout=20)
        except subprocess.TimeoutExpired:
            return None
        return r.stdout if r.returncode == 0 else None

    def clipboard_types(self):
        try:
            r = self.run(["wl-paste", "--list-types"], check=False, timeout=10)
        except subprocess.TimeoutExpired:
            return []
        return r.stdout.decode().split() if r.returncode == 0 else []

    # ---- what the desktop shows ----------------------------------------------
    def show_pattern(self, title="pixalune-pattern", geometry=None):
        """The known picture full screen, once KWin shows it whole."""
        proc = self.spawn("pattern", [self._copy_tool(E2E_TOOL, "e2e-tool"), "pattern", "--title", title],
                          env=dict(self.env, QT_QPA_PLATFORM="wayland"))
        wait_until(lambda: proc.poll() is not None or self.screenshot().getpixel((0, 0)) == PATTERN_CORNER,
                   60, "the pattern on the screen", interval=0.2)
        if proc.poll() is not None:
            raise AssertionError("the pattern window ended with code %s" % proc.returncode)
        return proc

    def wait_for_change(self, reference, timeout=60, what="the screen to change"):
        """The screen once it differs from `reference` and has stopped changing."""
        wait_until(lambda: self.screenshot().tobytes() != reference.tobytes(), timeout, what, interval=0.2)
        return self.stable_screenshot()
