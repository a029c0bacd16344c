"""A private headless GNOME Shell session for the end-to-end tests.

GnomeSession runs the real shell (`gnome-shell --headless` on a virtual monitor, software
rendering) as the unprivileged test user of WaylandSession, with buses of its own: a
session bus and a private system bus (the shell asks the system bus for things no test
needs and must not reach the machine's). The desktop portal is GNOME's own, started by
the bus on first use and shown only the GNOME and GTK back ends. Keys, the pointer and
the shell's own screenshot go through tools/gnome_remote.py. Every process is tracked by
its PID and stopped in reverse order; every wait is bounded and waits for a condition.
"""

import os
import shutil
import subprocess

from PIL import Image

from waylandsession import PATTERN_CORNER, WaylandSession
from xsession import E2E_TOOL, wait_until

MEDIA_KEYS = "/usr/libexec/gsd-media-keys"
CUSTOM_KEYS = "org.gnome.settings-daemon.plugins.media-keys"
CUSTOM_KEY_PATH = "/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/custom0/"
REMOTE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "tools", "gnome_remote.py")
PORTALS = "/usr/share/xdg-desktop-portal/portals"
DISPLAY_NAME = "pixalune-gnome"

# What the tier needs beyond the sway tier's packages, by the file that shows it is there.
NEEDED = {
    "gnome-shell": "/usr/bin/gnome-shell",
    "xdg-desktop-portal-gnome": "/usr/libexec/xdg-desktop-portal-gnome",
    "xdg-desktop-portal": "/usr/libexec/xdg-desktop-portal",
    "pipewire": "/usr/bin/pipewire",
    "gnome-settings-daemon": MEDIA_KEYS,
}


def missing_packages():
    """The packages the GNOME tier lacks on this machine (an empty list when none)."""
    return [name for name, path in NEEDED.items() if not os.path.exists(path)]


class GnomeSession(WaylandSession):
    def __init__(self, width=1280, height=1024, **kwargs):
        super().__init__(width=width, height=height, **kwargs)
        self.remote = None
        self.shots = 0

    def _start(self):
        self._prepare_user_session()
        self._x11_socket_folder()
        self.env.update({
            "XDG_CURRENT_DESKTOP": "GNOME",
            "XDG_SESSION_TYPE": "wayland",
            "XDG_SESSION_DESKTOP": "gnome",
            "XDG_DATA_DIRS": "/usr/local/share:/usr/share",
            "XDG_DESKTOP_PORTAL_DIR": self._portal_files(),
            "LIBGL_ALWAYS_SOFTWARE": "1",
            "GSETTINGS_BACKEND": "dconf",
        })
        # Before the buses: the services they start inherit it.
        self.env["WAYLAND_DISPLAY"] = DISPLAY_NAME
        self.env["DBUS_SYSTEM_BUS_ADDRESS"] = self._bus("system")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = self._bus("session")
        self._quiet_desktop()
        self.spawn("pipewire", ["pipewire"])
        log = open(os.path.join(self.tmp, "sway.log"), "wb")
        try:
            # A group of its own, stopped whole: a copy of the shell was once found
            # running on after its session had been stopped.
            shell = self.spawn("gnome-shell", [
                "gnome-shell", "--headless", "--wayland", "--no-x11",
                "--virtual-monitor", "%dx%d" % (self.width, self.height),
                "--wayland-display", DISPLAY_NAME], group=True, stdout=log, stderr=subprocess.STDOUT)
        finally:
            log.close()
        try:
            wait_until(lambda: self._shell_serves() or shell.poll() is not None, 120, "GNOME Shell to start")
            if shell.poll() is not None:
                raise AssertionError("gnome-shell ended at start-up with code %s" % shell.returncode)
        except AssertionError as e:
            raise AssertionError("%s; its log ends with:\n%s" % (e, self.compositor_log()[-3000:])) from None
        self.remote = self.spawn("remote", ["/usr/bin/python3", self._copy_tool(REMOTE, "gnome_remote.py")],
                                 stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=None)
        self._expect("ready")
        # The shell starts on its overview; a user's first Escape leaves it. That
        # first key also gives the seat its keyboard.
        self._leave_overview()
        self._give_seat_a_pointer()

    def _x11_socket_folder(self):
        """The shell checks that the X11 socket folder belongs to root and is open to
        all, even with X11 off; a machine without X has none yet."""
        if not os.path.isdir("/tmp/.X11-unix"):
            os.makedirs("/tmp/.X11-unix", exist_ok=True)
            os.chmod("/tmp/.X11-unix", 0o1777)

    def _portal_files(self):
        """Only GNOME's portal back ends, so that no other installed one answers."""
        folder = os.path.join(self.tmp, "portals")
        os.mkdir(folder)
        for name in ("gnome.portal", "gtk.portal"):
            shutil.copyfile(os.path.join(PORTALS, name), os.path.join(folder, name))
        os.chmod(folder, 0o755)
        return folder

    def _quiet_desktop(self):
        """No notification banners and no animations: the screen then changes only
        when something under test changes it (and when the clock turns a minute)."""
        for schema, key, value in (("org.gnome.desktop.notifications", "show-banners", "false"),
                                   ("org.gnome.desktop.interface", "enable-animations", "false")):
            self.run(["gsettings", "set", schema, key, value])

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

    def _shell_serves(self):
        try:
            return self.run(["gdbus", "call", "--session", "--dest", "org.gnome.Shell", "--object-path",
                             "/org/gnome/Shell", "--method", "org.freedesktop.DBus.Properties.Get",
                             "org.gnome.Shell", "OverviewActive"], check=False, timeout=20).returncode == 0
        except subprocess.TimeoutExpired:
            return False

    def overview_active(self):
        r = self.run(["gdbus", "call", "--session", "--dest", "org.gnome.Shell", "--object-path",
                      "/org/gnome/Shell", "--method", "org.freedesktop.DBus.Properties.Get",
                      "org.gnome.Shell", "OverviewActive"], timeout=20)
        return b"true" in r.stdout

    def _leave_overview(self):
        def left():
            if not self.overview_active():
                return True
            self.press_key("Escape")
            return False
        wait_until(left, 60, "the overview to close", interval=0.5)


    def _give_seat_a_pointer(self):
        """A headless shell's seat has no pointer until the remote session first moves
        one; a client binds it only once told of it, too late for a press that came
        with it (a drag's first press would be lost). One move at start-up makes it,
        to the screen's bottom-right corner, away from everything the tests look at."""
        self.pointer_move(self.width - 1, self.height - 1)

    # ---- the hand and the eye ------------------------------------------------
    def _expect(self, word):
        line = self.remote.stdout.readline().decode().strip()
        if line != word:
            raise AssertionError("the remote control said %r, not %r" % (line, word))

    def _command(self, *words):
        self.remote.stdin.write((" ".join(str(w) for w in words) + "\n").encode())
        self.remote.stdin.flush()
        self._expect("done")

    def press_key(self, key, modifiers=()):
        """A key press and release; modifiers by their names in tools/gnome_remote.py."""
        self._command("key", "+".join(list(modifiers) + [key]))

    def pointer_move(self, x, y):
        self._command("move", int(x), int(y))

    def pointer_press(self, button="button1"):
        self._command("press")

    def pointer_release(self, button="button1"):
        self._command("release")

    def screenshot(self):
        """The whole screen as the shell itself pictures it, a PIL RGB image."""
        self.shots += 1
        path = os.path.join(self.tmp, "shot-%d.png" % self.shots)
        self._command("screenshot", path)
        try:
            with Image.open(path) as img:
                return img.convert("RGB")
        finally:
            os.unlink(path)

    # ---- what the desktop shows and keeps --------------------------------------
    def show_pattern(self, title="pixalune-pattern", geometry=None):
        """The known picture full screen, once the shell shows it whole."""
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

    def permission(self):
        """What the permission store keeps for screenshots by a program without an
        application id ("yes", "no"), or None when nothing is stored."""
        r = self.run(["gdbus", "call", "--session", "--dest", "org.freedesktop.impl.portal.PermissionStore",
                      "--object-path", "/org/freedesktop/impl/portal/PermissionStore", "--method",
                      "org.freedesktop.impl.portal.PermissionStore.Lookup", "screenshot", "screenshot"],
                     check=False, timeout=20)
        if r.returncode != 0:
            return None
        out = r.stdout.decode()
        for word in ("yes", "no"):
            if "{'': ['%s']}" % word in out:
                return word
        return None

    def home_pictures(self):
        """The pictures left in the session user's home, where GNOME's portal writes."""
        return sorted(n for n in os.listdir(self.env["HOME"]) if n.lower().endswith(".png"))

    def watch_portal_answers(self):
        """From now on, count the portal's answers to requests (Response signals)."""
        path = os.path.join(self.tmp, "responses.log")
        with open(path, "wb") as out:
            self.spawn("dbus-monitor", ["dbus-monitor", "--session",
                                        "type='signal',interface='org.freedesktop.portal.Request',member='Response'"],
                       stdout=out)
        # The monitor prints its own name's arrival first; from then on it listens.
        wait_until(lambda: os.path.getsize(path) > 0, 20, "the bus monitor")
        def answers():
            with open(path, "rb") as f:
                return f.read().count(b"member=Response")
        return answers

    def bind_command(self, key, command):
        """A custom shortcut, as Settings makes one: `key` runs `command` ("{pixalune}"
        stands for the program under test). The shell's own use of the key is taken
        away first, as Settings does on a conflict; the settings daemon's media-keys
        part, which runs custom shortcuts, is started."""
        command = command.replace("{pixalune}", self.pixalune)
        self.run(["gsettings", "set", "org.gnome.shell.keybindings", "show-screenshot-ui", "[]"])
        self.run(["gsettings", "set", CUSTOM_KEYS, "custom-keybindings", "['%s']" % CUSTOM_KEY_PATH])
        for name, value in (("name", "Pixalune"), ("command", command), ("binding", key)):
            self.run(["gsettings", "set", "%s.custom-keybinding:%s" % (CUSTOM_KEYS, CUSTOM_KEY_PATH), name, value])
        with open(os.path.join(self.tmp, "media-keys.log"), "wb") as log:
            self.spawn("media-keys", [MEDIA_KEYS], stdout=log, stderr=subprocess.STDOUT)
        # It grabs its keys from the shell as it starts, on the bus under its own name.
        wait_until(lambda: self.run(["gdbus", "call", "--session", "--dest", "org.freedesktop.DBus",
                                     "--object-path", "/org/freedesktop/DBus", "--method",
                                     "org.freedesktop.DBus.NameHasOwner", "org.gnome.SettingsDaemon.MediaKeys"],
                                    timeout=20).stdout.strip() == b"(true,)", 60, "the media-keys daemon")
