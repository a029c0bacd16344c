"""A private headless Wayland session for the end-to-end tests.

WaylandSession starts sway on its headless backend (one output, HEADLESS-1, of a
chosen size and scale) inside dbus-run-session. sway refuses to run as root, so the
whole session runs as an unprivileged user of its own (created once, see
ensure_test_user) with a private HOME and XDG_RUNTIME_DIR. Every program of the
session (the program under test, grim, wl-copy, wtype...) runs as that user in the
session's environment, started directly with its uid so that the PID tracked is the
program's own. Every process started is tracked by its PID and stopped by stop(),
in reverse order; sway and its bus form a process group of their own, stopped
through that group's id. Every wait is bounded and waits for a condition.
"""

import grp
import io
import json
import os
import pwd
import shutil
import signal
import subprocess
import tempfile
import time

from program_copy import copy_pixalune
from xsession import E2E_TOOL, PIXALUNE_BIN, TimeoutExpired, _default_binary, wait_until

SNI_HOST = _default_binary("PIXALUNE_SNI_HOST", "build/default/tests/e2e/pixalune_sni_host")

TEST_USER = "pixalune-wltest"

# The socket through which `pixalune --capture ...` reaches the running copy.
CAPTURE_SOCKET = "pixalune-capture.socket"

# The name headless wlroots gives its first output.
OUTPUT = "HEADLESS-1"

# What the session's programs keep of the caller's environment: the sanitizers'
# settings, so that a sanitizer build reports the same way under this user.
PASSED_ENV = ("ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "LANG", "LC_ALL")


def ensure_test_user(name=TEST_USER):
    """The unprivileged user the session runs as, created on first use: a system
    account with no home and no login shell. Two tests creating it at once are fine."""
    try:
        return pwd.getpwnam(name)
    except KeyError:
        pass
    r = subprocess.run(["useradd", "--system", "--user-group", "--no-create-home",
                        "--home-dir", "/nonexistent", "--shell", "/usr/sbin/nologin", name],
                       stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
    try:
        return pwd.getpwnam(name)
    except KeyError:
        raise AssertionError("cannot create the test user %s: %s"
                             % (name, r.stderr.decode(errors="replace").strip())) from None


def process_group_members(pgid):
    """The PIDs of the live (not zombie) processes of a process group."""
    members = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        # After the command: state, parent, process group.
        if fields[0] != "Z" and int(fields[2]) == pgid:
            members.append(int(entry))
    return members


# The known picture's top-left pixel (tests/e2e/tools/e2e_tool.cpp).
PATTERN_CORNER = (1, 2, 3)


class WaylandSession:
    def __init__(self, width=1280, height=800, scale=1, bindings=None, tray=False, portal=False, user=TEST_USER):
        """With `tray`, a notification-area host runs on the session's bus (see
        tray_items). `bindings` maps a sway key name ("Print", "Mod1+Print") to the shell command
        the compositor runs for it; in a command, "{pixalune}" stands for the program
        under test (its copy that the session's user can run) and "{session}" for the
        session's folder."""
        self.width, self.height, self.scale = width, height, scale
        self.bindings = dict(bindings or {})
        self.tray = tray
        self.portal = portal
        self.user_name = user
        self.user = None
        self.procs = []  # (name, Popen, whole process group?), in start order
        self.tmp = None
        self.runtime = None
        self.env = None
        self.pixalune = None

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
        self._prepare_user_session()
        compositor_env = dict(self.env, WLR_BACKENDS="headless", WLR_LIBINPUT_NO_DEVICES="1",
                              WLR_RENDERER="pixman")
        ready = os.path.join(self.tmp, "session.env")
        config_path = self._write_sway_config(ready)
        log = open(os.path.join(self.tmp, "sway.log"), "wb")
        try:
            proc = self.spawn("sway", ["dbus-run-session", "--", "sway", "--config", config_path],
                              env=compositor_env, group=True, stdout=log, stderr=subprocess.STDOUT)
        finally:
            log.close()
        try:
            wait_until(lambda: os.path.exists(ready) or proc.poll() is not None, 30,
                       "sway to run its start-up command")
            if proc.poll() is not None:
                raise AssertionError("sway ended at start-up with code %s" % proc.returncode)
        except AssertionError as e:
            raise AssertionError("%s; its log ends with:\n%s" % (e, self.compositor_log()[-2000:])) from None
        self._adopt_session_environment(ready)
        wait_until(self._output_ready, 20, "%s at %dx%d, scale %s" % (OUTPUT, self.width, self.height, self.scale))
        if self.tray:
            self._start_tray()
        if self.portal:
            self._prepare_portal()

    def _prepare_user_session(self):
        """The session's user, its private folders, the program's copy and the
        environment every program of the session gets."""
        self.user = ensure_test_user(self.user_name)
        self.tmp = tempfile.mkdtemp(prefix="pixalune-wl-")
        self._own(self.tmp)
        home = self._private_dir("home")
        self.runtime = self._private_dir("runtime")
        config = os.path.join(home, ".config")
        os.makedirs(config, mode=0o700)
        self._own(config)
        self.pixalune = copy_pixalune(PIXALUNE_BIN, self.tmp, self.user)
        self.env = {
            "PATH": "/usr/local/bin:/usr/bin:/bin",
            "HOME": home,
            "USER": self.user.pw_name,
            "LOGNAME": self.user.pw_name,
            "XDG_CONFIG_HOME": config,
            "XDG_RUNTIME_DIR": self.runtime,
            "LANG": "C.UTF-8",
            "NO_AT_BRIDGE": "1",
        }
        self.env.update({k: os.environ[k] for k in PASSED_ENV if k in os.environ})
        self._suppress_wayland_plugin_leaks()

    def _private_dir(self, name):
        path = os.path.join(self.tmp, name)
        os.mkdir(path, 0o700)
        self._own(path)
        return path

    def _own(self, path):
        os.chown(path, self.user.pw_uid, self.user.pw_gid)
        os.chmod(path, 0o700 if os.path.isdir(path) else os.stat(path).st_mode & 0o777)

    def _suppress_wayland_plugin_leaks(self):
        """Qt's Wayland plugin leaves the proxies of the compositor's globals to the
        end of the process. Their stacks end in the Wayland client library (it keeps
        no frame pointers), so only that library can name them: that is suppressed
        here, for the programs of this session alone. The program's own proxies are
        checked for leaks by the platform tests against the fake compositor."""
        options = self.env.get("LSAN_OPTIONS")
        if options is None:
            return
        kept = []
        rules = []
        for option in options.split(":"):
            if option.startswith("suppressions="):
                with open(option.split("=", 1)[1]) as f:
                    rules.append(f.read())
            else:
                kept.append(option)
        rules.append("leak:libwayland-client.so\n")
        path = os.path.join(self.tmp, "lsan.supp")
        with open(path, "w") as f:
            f.write("".join(rules))
        os.chmod(path, 0o644)
        self.env["LSAN_OPTIONS"] = ":".join(kept + ["suppressions=" + path])

    def _copy_tool(self, source, name):
        """A program copied where the session's user can run it: the build tree
        belongs to root and its folders need not be open to others."""
        path = os.path.join(self.tmp, name)
        if not os.path.exists(path):
            shutil.copyfile(source, path)
            os.chmod(path, 0o755)
            os.chown(path, self.user.pw_uid, self.user.pw_gid)
        return path

    def _start_tray(self):
        out = os.path.join(self.tmp, "sni-host.out")
        with open(out, "wb") as f:
            proc = self.spawn("sni-host", [self._copy_tool(SNI_HOST, "sni-host")], stdout=f)
        wait_until(lambda: "ready" in self._tray_lines() or proc.poll() is not None, 20,
                   "the notification-area host")
        if proc.poll() is not None:
            raise AssertionError("the notification-area host ended with code %s" % proc.returncode)

    def _prepare_portal(self):
        """What the desktop portal needs to serve this session, as a desktop session
        gives it: PipeWire running, and the bus starting the portal services with the
        session's display and desktop name (xdg-desktop-portal-wlr is chosen for sway)."""
        self.env["XDG_CURRENT_DESKTOP"] = "sway"
        self.spawn("pipewire", ["pipewire"])
        self.run(["dbus-update-activation-environment", "WAYLAND_DISPLAY", "XDG_CURRENT_DESKTOP",
                  "XDG_RUNTIME_DIR", "SWAYSOCK"])

    def _write_sway_config(self, ready):
        lines = [
            "xwayland disable",
            "output %s resolution %dx%d scale %s" % (OUTPUT, self.width, self.height, self.scale),
            "focus_follows_mouse no",
        ]
        for key, command in self.bindings.items():
            lines.append("bindsym %s exec %s" % (key, command.replace("{pixalune}", self.pixalune).replace("{session}", self.tmp)))
        # Run once the compositor is up: its environment (the display, the IPC socket,
        # the bus) written whole, then renamed, which says that the session is ready.
        lines.append("exec env -0 > {0}.part && mv {0}.part {0}".format(ready))
        path = os.path.join(self.tmp, "sway.conf")
        with open(path, "w") as f:
            f.write("\n".join(lines) + "\n")
        os.chmod(path, 0o644)
        return path

    def _adopt_session_environment(self, ready):
        with open(ready, "rb") as f:
            entries = [e.split(b"=", 1) for e in f.read().split(b"\0") if b"=" in e]
        theirs = {k.decode(): v.decode() for k, v in entries}
        for name in ("WAYLAND_DISPLAY", "SWAYSOCK", "DBUS_SESSION_BUS_ADDRESS"):
            if not theirs.get(name):
                raise AssertionError("the session has no %s" % name)
            self.env[name] = theirs[name]

    def _output_ready(self):
        r = self.swaymsg("-t", "get_outputs", check=False)
        if r.returncode != 0:
            return False
        for output in json.loads(r.stdout):
            mode = output.get("current_mode") or {}
            if (output.get("name") == OUTPUT and output.get("active")
                    and (mode.get("width"), mode.get("height")) == (self.width, self.height)
                    and output.get("scale") == float(self.scale)):
                return True
        return False

    def stop(self):
        for name, proc, group in reversed(self.procs):
            self._end(proc, group)
            for pipe in (proc.stdin, proc.stdout, proc.stderr):
                if pipe:
                    pipe.close()
        self.procs = []
        if self.tmp:
            shutil.rmtree(self.tmp, ignore_errors=True)
            self.tmp = None

    @staticmethod
    def _end(proc, group=False, timeout=5):
        if not group:
            if proc.poll() is None:
                proc.send_signal(signal.SIGTERM)
                try:
                    proc.wait(timeout)
                except subprocess.TimeoutExpired:
                    proc.kill()
                    proc.wait(timeout)
            return
        # The group this session created, by its id; signalled only while one of its
        # members still holds the id, so that no other program is ever reached.
        for sig in (signal.SIGTERM, signal.SIGKILL):
            if not process_group_members(proc.pid):
                break
            try:
                os.killpg(proc.pid, sig)
            except ProcessLookupError:
                break
            try:
                wait_until(lambda: proc.poll() is not None and not process_group_members(proc.pid),
                           timeout, "process group %d to end" % proc.pid)
            except TimeoutExpired:
                continue
        proc.wait(timeout)

    def end(self, proc):
        """Stops one process this session started."""
        for name, p, group in self.procs:
            if p is proc:
                self._end(p, group)
        self.procs = [(n, p, g) for n, p, g in self.procs if p is not proc]

    def compositor_log(self):
        try:
            with open(os.path.join(self.tmp, "sway.log"), "rb") as f:
                return f.read().decode(errors="replace")
        except (OSError, TypeError):
            return ""

    # ---- processes, as the session's user ----------------------------------
    def _as_user(self, kwargs):
        kwargs.update(user=self.user.pw_uid, group=self.user.pw_gid, extra_groups=[], cwd=self.tmp)
        return kwargs

    def spawn(self, name, argv, env=None, group=False, **kwargs):
        """Starts a program as the session's user; `group` puts it at the head of a
        process group of its own, which stop() ends whole."""
        kwargs.setdefault("stdout", subprocess.DEVNULL)
        kwargs.setdefault("stderr", subprocess.DEVNULL)
        if group:
            kwargs["start_new_session"] = True
        proc = subprocess.Popen(argv, env=env or self.env, **self._as_user(kwargs))
        self.procs.append((name, proc, group))
        return proc

    def run(self, argv, check=True, timeout=30, env=None, **kwargs):
        """Runs a program as the session's user, in its environment, to its end."""
        kwargs.setdefault("stdout", subprocess.PIPE)
        kwargs.setdefault("stderr", subprocess.PIPE)
        return subprocess.run(argv, env=env or self.env, check=check, timeout=timeout, **self._as_user(kwargs))

    def swaymsg(self, *args, check=True):
        return self.run(["swaymsg"] + [str(a) for a in args], check=check)

    @property
    def capture_socket(self):
        return os.path.join(self.runtime, CAPTURE_SOCKET)

    def pixalune_listening(self):
        """True once the running copy listens for `pixalune --capture ...`, the last
        step of its start-up."""
        return os.path.exists(self.capture_socket)

    def start_pixalune(self, args=(), stderr=None, extra_env=None, ready="listening", timeout=90):
        """Starts the program under test as the session's user and waits for
        `ready()` (a condition on the session; by default, until it listens for
        capture commands; None waits for nothing). Unless the caller takes its
        standard error, it is kept in a file and shown on failure."""
        if ready == "listening":
            ready = self.pixalune_listening
        env = dict(self.env, QT_QPA_PLATFORM="wayland")
        env.update(extra_env or {})
        log = None
        if stderr is None:
            log = open(os.path.join(self.tmp, "pixalune-%d.err" % time.monotonic_ns()), "w+b")
            stderr = log
        proc = self.spawn("pixalune", [self.pixalune] + list(args), env=env, stderr=stderr)
        try:
            if ready:
                wait_until(lambda: ready() or proc.poll() is not None, timeout, "pixalune to start")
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

    def show_pattern(self, title="pixalune-pattern", geometry=None):
        """Shows the known picture, full screen by default (or a window of the given
        size, which the compositor places), and waits for its window."""
        argv = [self._copy_tool(E2E_TOOL, "e2e-tool"), "pattern", "--title", title]
        if geometry:
            argv += ["--geometry", geometry]
        proc = self.spawn("pattern", argv, env=dict(self.env, QT_QPA_PLATFORM="wayland"))
        wait_until(lambda: self.window_named(title) or proc.poll() is not None, 20, "the pattern window")
        if proc.poll() is not None:
            raise AssertionError("the pattern window ended with code %s" % proc.returncode)
        if geometry is None and self.scale == 1:
            # The window exists before the compositor shows its first frame: wait for
            # the picture's own corner pixel on the output.
            wait_until(lambda: self.screenshot().getpixel((0, 0)) == PATTERN_CORNER, 20,
                       "the pattern on the output", interval=0.1)
        return proc

    # ---- the notification area -------------------------------------------------
    def _tray_lines(self):
        try:
            with open(os.path.join(self.tmp, "sni-host.out")) as f:
                return f.read().splitlines()
        except OSError:
            return []

    def tray_items(self):
        """The (bus name, object path) of every item registered with the host."""
        items = []
        for line in self._tray_lines():
            fields = line.split()
            if fields[:1] == ["item"] and len(fields) == 3:
                items.append((fields[1], fields[2]))
            elif fields[:1] == ["gone"] and len(fields) == 2:
                items = [i for i in items if i[0] != fields[1]]
        return items

    def tray_call(self, item, method, x=0, y=0):
        """Calls an item's Activate or ContextMenu (or SecondaryActivate) at (x, y),
        as a host does on a click."""
        service, path = item
        self.run(["dbus-send", "--session", "--print-reply", "--dest=" + service, path,
                  "org.kde.StatusNotifierItem." + method, "int32:%d" % x, "int32:%d" % y])

    # ---- input, through the compositor -------------------------------------
    def press_key(self, key, modifiers=()):
        """A key press and release from a virtual keyboard (wtype), so that it goes
        through the compositor's bindings. Modifiers as wtype names them ("alt")."""
        argv = ["wtype"]
        for m in modifiers:
            argv += ["-M", m]
        argv += ["-k", key]
        for m in reversed(modifiers):
            argv += ["-m", m]
        self.run(argv)

    def press_keys(self, *keys):
        """Key presses and releases in a row, from one virtual keyboard."""
        argv = ["wtype"]
        for key in keys:
            argv += ["-k", key]
        self.run(argv)

    def type_text(self, text):
        self.run(["wtype", "--", text])

    def hold_keyboard(self):
        """A keyboard device kept on the seat until the session ends. The headless
        compositor has none: each press_key's keyboard would be the seat's first, and a
        client binds it only once told of it, too late for the press that came with
        it. Keys for a client's window need one held (not for the compositor's bindings).
        wtype sleeping half an hour before it types nothing is that keyboard."""
        proc = self.spawn("keyboard", ["wtype", "-s", "1800000", ""])

        def seat_has_keyboard():
            for device in json.loads(self.swaymsg("-t", "get_inputs").stdout):
                if device.get("type") == "keyboard":
                    return True
            return proc.poll() is not None
        wait_until(seat_has_keyboard, 20, "the held keyboard on the seat")
        if proc.poll() is not None:
            raise AssertionError("the held keyboard ended with code %s" % proc.returncode)
        return proc

    def pointer_move(self, x, y):
        """Moves the compositor's pointer to (x, y) in layout coordinates."""
        self.swaymsg("seat", "seat0", "cursor", "set", int(x), int(y))

    def pointer_press(self, button="button1"):
        self.swaymsg("seat", "seat0", "cursor", "press", button)

    def pointer_release(self, button="button1"):
        self.swaymsg("seat", "seat0", "cursor", "release", button)

    def click(self, x, y, button="button1"):
        self.pointer_move(x, y)
        self.pointer_press(button)
        self.pointer_release(button)

    def drag(self, start, end, steps=8):
        """The left button pressed at `start`, moved in steps to `end`, released there."""
        self.pointer_move(*start)
        self.pointer_press()
        for i in range(1, steps + 1):
            self.pointer_move(start[0] + (end[0] - start[0]) * i // steps,
                              start[1] + (end[1] - start[1]) * i // steps)
        self.pointer_release()

    # ---- what the compositor knows -----------------------------------------
    def outputs(self):
        return json.loads(self.swaymsg("-t", "get_outputs").stdout)

    def windows(self, pid=None):
        """Every window of the layout (sway's tree), as its JSON nodes; with `pid`,
        only those of that process."""
        found = []

        def walk(node):
            if node.get("type") in ("con", "floating_con") and node.get("pid"):
                found.append(node)
            for child in node.get("nodes", []) + node.get("floating_nodes", []):
                walk(child)

        walk(json.loads(self.swaymsg("-t", "get_tree").stdout))
        return [w for w in found if pid is None or w.get("pid") == pid]

    def window_named(self, name, visible=True):
        for w in self.windows():
            if w.get("name") == name and (w.get("visible") or not visible):
                return w
        return None

    def focused_window(self):
        for w in self.windows():
            if w.get("focused"):
                return w
        return None

    # ---- pixels and the clipboard ------------------------------------------
    def screenshot(self):
        """The whole output as a PIL RGB image, read by grim (independent of the
        program under test), at the output's physical pixel size."""
        from PIL import Image
        r = self.run(["grim", "-o", OUTPUT, "-t", "png", "-"])
        with Image.open(io.BytesIO(r.stdout)) as img:
            return img.convert("RGB")

    def stable_screenshot(self, timeout=20):
        """A screenshot once two in a row agree (every window has painted)."""
        shots = [self.screenshot()]

        def settled():
            shots.append(self.screenshot())
            return shots[-1].tobytes() == shots[-2].tobytes()

        wait_until(settled, timeout, "the output to stop changing", interval=0.2)
        return shots[-1]

    def clipboard_types(self):
        r = self.run(["wl-paste", "--list-types"], check=False, timeout=10)
        return r.stdout.decode().split() if r.returncode == 0 else []

    def clipboard_bytes(self, mime):
        """The clipboard's content of one type, or None when it offers none."""
        r = self.run(["wl-paste", "--no-newline", "--type", mime], check=False, timeout=20)
        return r.stdout if r.returncode == 0 else None

    def clipboard_image(self, mime="image/png"):
        """The clipboard's image as a PIL RGB image, or None when it offers none."""
        from PIL import Image
        data = self.clipboard_bytes(mime)
        if not data:
            return None
        return Image.open(io.BytesIO(data)).convert("RGB")

    def set_clipboard(self, data, mime="text/plain"):
        """Another program owns the clipboard with `data`, until something replaces
        it; wl-copy stays in the foreground, so the session tracks it and ends it."""
        proc = self.spawn("wl-copy", ["wl-copy", "--foreground", "--type", mime], stdin=subprocess.PIPE)
        proc.stdin.write(data)
        proc.stdin.close()
        return proc
