"""One copy per user: a second start shows the bilingual message and ends,
the first copy keeps running; a copy killed outright does not block the next; what
another user plants where the lock would live does not let two copies run."""
import os
import shutil
import socket
import stat
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from program_copy import copy_pixalune  # noqa: E402
from waylandsession import ensure_test_user  # noqa: E402
from xsession import PIXALUNE_BIN, XSession, wait_until  # noqa: E402

LOCK_USER = "pixalune-lockuser"   # runs the program
OTHER_USER = "pixalune-other"     # plants things in /tmp

EXPECTED_TEXT = ("Pixalune est déjà lancé !\n"
                 "Cliquer sur son icône dans la barre des tâches.\n"
                 "\n"
                 "Pixalune is already running !\n"
                 "Click on its icon in the systray.")


class SingleInstanceTest(unittest.TestCase):
    def message_window(self, x, proc):
        wins = x.find_windows(name="Information", pid=proc.pid, visible=True)
        return wins[0] if wins else None

    def test_second_start_shows_the_message_and_ends_while_the_first_runs(self):
        with XSession(width=1024, height=768, tray=True) as x:
            first = x.start_pixalune()
            second = x.spawn("pixalune-2", [PIXALUNE_BIN])
            window = wait_until(lambda: self.message_window(x, second) or second.poll() is not None, 30,
                                "the second copy's message box")
            self.assertIsNone(second.poll(), "the second copy ended without showing its message")
            self.assertEqual(x.message_text(window), EXPECTED_TEXT)
            left, top, width, height = x.window_geometry(window)
            self.assertLess(abs(left + width // 2 - 512), 16, "the box is centred on the screen")
            self.assertLess(abs(top + height // 2 - 384), 24, "the box is centred on the screen")
            # The second copy created no window of its own besides the box.
            names = [x.run(["xdotool", "getwindowname", str(w)], check=False).stdout.decode().strip()
                     for w in x.find_windows(pid=second.pid, visible=True)]
            self.assertEqual(names, ["Information"])

            self.close_message(x, second, window)
            self.assertEqual(second.returncode, 0)
            self.assertIsNone(first.poll(), "the first copy must keep running")
            self.assertTrue(x.print_key_grabbed(), "the first copy still holds its hotkeys")
            # Its icon is there to click: the running copy stays out of the way.
            self.assertIsNone(x.main_window(first))

    def close_message(self, x, second, window):
        """Answers the box as a user would (a loaded machine may be slow to give it the
        focus) and waits for the second copy to end."""
        for _ in range(4):
            x.xdotool("windowactivate", "--sync", window, check=False)
            x.xdotool("key", "Return")
            try:
                wait_until(lambda: second.poll() is not None, 5, "the second copy to end")
                break
            except AssertionError:
                continue
        wait_until(lambda: second.poll() is not None, 5, "the second copy to end")

    def test_without_tray_icons_the_running_copy_comes_forward_after_the_message(self):
        with XSession(width=1024, height=768, tray=False) as x:
            first = x.start_pixalune()
            self.assertIsNone(x.main_window(first))
            second = x.spawn("pixalune-2", [PIXALUNE_BIN], stderr=subprocess.PIPE)
            window = wait_until(lambda: self.message_window(x, second) or second.poll() is not None, 30,
                                "the second copy's message box")
            self.assertIsNone(second.poll(), "the second copy ended without showing its message")
            # Nothing comes forward while the message is still being read.
            self.assertIsNone(x.main_window(first))
            self.close_message(x, second, window)
            self.assertEqual(second.returncode, 0)
            self.assertEqual(second.stderr.read().decode(), "")
            # The second copy ends once the first has answered, which shows its window.
            main = wait_until(lambda: x.main_window(first), 20, "the running copy's window")
            wait_until(lambda: x.xdotool("getactivewindow", check=False) == str(main), 20,
                       "the running copy's window in front")
            self.assertIsNone(first.poll())

    def test_a_killed_copy_does_not_block_the_next_start(self):
        with XSession(width=1024, height=768, tray=True) as x:
            first = x.start_pixalune()
            first.kill()
            first.wait(10)
            wait_until(lambda: not x.print_key_grabbed(), 20, "the killed copy's grabs to go")
            again = x.start_pixalune()
            self.assertIsNone(again.poll())
            self.assertEqual(x.find_windows(name="Information", visible=True), [])


class HostileRuntimeFolderTest(unittest.TestCase):
    """Without XDG_RUNTIME_DIR the lock lives in /tmp/pixalune-<uid>, a name another
    user can take first. Whatever they plant there, a second copy is still refused,
    and nothing is written through what they planted."""

    def plant(self, kind, path, other):
        argv = {"an open folder": ["sh", "-c", 'mkdir "$0" && chmod 777 "$0"', path],
                "a link": ["ln", "-s", "/tmp", path],
                "a file": ["touch", path]}[kind]
        subprocess.run(argv, check=True, timeout=30, user=other.pw_uid, group=other.pw_gid, extra_groups=[])

    def test_a_second_copy_is_refused_whatever_another_user_planted(self):
        user = ensure_test_user(LOCK_USER)
        other = ensure_test_user(OTHER_USER)
        planted = "/tmp/pixalune-%d" % user.pw_uid
        for kind in ("an open folder", "a link", "a file"):
            with self.subTest(planted=kind), XSession(width=800, height=600, tray=True) as x:
                remove_planted(planted)
                self.plant(kind, planted, other)
                before = os.lstat(planted)
                try:
                    home = os.path.join(x.tmp, "user-home")
                    os.makedirs(home)
                    os.chown(home, user.pw_uid, user.pw_gid)
                    binary = copy_pixalune(PIXALUNE_BIN, x.tmp)
                    os.chmod(x.tmp, 0o755)
                    env = dict(x.env, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
                               USER=user.pw_name, LOGNAME=user.pw_name)
                    env.pop("XDG_RUNTIME_DIR", None)
                    as_user = {"user": user.pw_uid, "group": user.pw_gid, "extra_groups": [], "cwd": home}

                    first = x.spawn("pixalune", [binary], env=env, **as_user)
                    wait_until(lambda: x.find_windows(pid=first.pid, visible=True) or first.poll() is not None, 90,
                               "the first copy's tray icon")
                    self.assertIsNone(first.poll(), "the first copy ended")
                    second = x.spawn("pixalune-2", [binary], env=env, **as_user)
                    window = wait_until(lambda: x.find_windows(name="Information", pid=second.pid, visible=True)
                                        or second.poll() is not None, 60, "the second copy's message box")
                    self.assertIsNone(second.poll(), "the second copy ran on without its message")
                    self.assertEqual(x.message_text(window[0]), EXPECTED_TEXT)
                    x.answer_box(second, window[0], "Return")
                    wait_until(lambda: second.poll() is not None, 20, "the second copy to end")
                    self.assertEqual(second.returncode, 0)
                    self.assertIsNone(first.poll(), "the first copy must keep running")

                    after = os.lstat(planted)
                    self.assertEqual((after.st_ino, after.st_uid, after.st_mode),
                                     (before.st_ino, before.st_uid, before.st_mode))
                    if kind == "an open folder":
                        self.assertEqual(os.listdir(planted), [])
                    # The lock went to a private folder in the user's home.
                    locks = [os.path.join(d, f) for d, _, files in os.walk(os.path.join(home, ".cache"))
                             for f in files if f == "MonMutexProject1.lock"]
                    self.assertEqual(len(locks), 1, locks)
                    self.assertEqual(os.stat(os.path.dirname(locks[0])).st_mode & 0o777, 0o700)
                finally:
                    remove_planted(planted)

    def test_the_capture_socket_is_made_only_beside_the_lock_never_in_the_planted_folder(self):
        """Another user's open folder at our name, with a link where the lock would be:
        the lock and the capture command's socket both go to the private folder in the
        home, and `pixalune --capture` reaches the copy there."""
        user = ensure_test_user(LOCK_USER)
        other = ensure_test_user(OTHER_USER)
        planted = "/tmp/pixalune-%d" % user.pw_uid
        with XSession(width=800, height=600, tray=True) as x:
            remove_planted(planted)
            self.plant("an open folder", planted, other)
            target = os.path.join(x.tmp, "link-target")
            subprocess.run(["ln", "-s", target, os.path.join(planted, "MonMutexProject1.lock")], check=True,
                           timeout=30, user=other.pw_uid, group=other.pw_gid, extra_groups=[])
            try:
                home = os.path.join(x.tmp, "user-home")
                os.makedirs(home)
                os.chown(home, user.pw_uid, user.pw_gid)
                binary = copy_pixalune(PIXALUNE_BIN, x.tmp)
                os.chmod(x.tmp, 0o755)
                env = dict(x.env, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
                           USER=user.pw_name, LOGNAME=user.pw_name)
                env.pop("XDG_RUNTIME_DIR", None)
                as_user = {"user": user.pw_uid, "group": user.pw_gid, "extra_groups": [], "cwd": home}
                private = os.path.join(home, ".cache", "pixalune-%s-%d" % (socket.gethostname(), user.pw_uid))
                sock = os.path.join(private, "pixalune-capture.socket")

                first = x.spawn("pixalune", [binary], env=env, **as_user)
                wait_until(lambda: os.path.exists(sock) or first.poll() is not None, 90, "the capture socket")
                self.assertIsNone(first.poll(), "the copy ended")
                self.assertEqual(sorted(os.listdir(planted)), ["MonMutexProject1.lock"])
                self.assertTrue(os.path.islink(os.path.join(planted, "MonMutexProject1.lock")))
                self.assertFalse(os.path.lexists(target))
                self.assertTrue(os.path.exists(os.path.join(private, "MonMutexProject1.lock")))
                st = os.lstat(sock)
                self.assertTrue(stat.S_ISSOCK(st.st_mode))
                self.assertEqual((st.st_mode & 0o777, st.st_uid), (0o600, user.pw_uid))
                self.assertEqual(os.stat(private).st_mode & 0o777, 0o700)

                r = subprocess.run([binary, "--capture", "screen"], env=env, stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE, timeout=90, **as_user)
                self.assertEqual((r.returncode, r.stderr), (0, b""))
                wait_until(lambda: x.main_window(first), 20, "the main window after --capture screen")
                self.assertEqual(sorted(os.listdir(planted)), ["MonMutexProject1.lock"])
                self.assertIsNone(first.poll())
            finally:
                remove_planted(planted)

    def test_with_no_private_folder_at_all_the_copy_runs_unguarded_and_listens_nowhere(self):
        """Another user's file at our name in /tmp and a home that is no folder: no place
        is private. The copy runs, says on standard error that it is unguarded and that
        --capture is unavailable, and makes no socket anywhere."""
        user = ensure_test_user(LOCK_USER)
        other = ensure_test_user(OTHER_USER)
        planted = "/tmp/pixalune-%d" % user.pw_uid
        with XSession(width=800, height=600, tray=True) as x:
            remove_planted(planted)
            self.plant("a file", planted, other)
            try:
                home = os.path.join(x.tmp, "not-a-folder")
                with open(home, "w") as f:
                    f.write("a home that is a file")
                os.chown(home, user.pw_uid, user.pw_gid)
                binary = copy_pixalune(PIXALUNE_BIN, x.tmp)
                os.chmod(x.tmp, 0o755)
                env = dict(x.env, HOME=home, XDG_CONFIG_HOME=os.path.join(home, "config"),
                           USER=user.pw_name, LOGNAME=user.pw_name)
                env.pop("XDG_RUNTIME_DIR", None)
                as_user = {"user": user.pw_uid, "group": user.pw_gid, "extra_groups": [], "cwd": x.tmp}
                log_path = os.path.join(x.tmp, "unguarded.err")
                with open(log_path, "wb") as log:
                    proc = x.spawn("pixalune", [binary], env=env, stderr=log, **as_user)

                def said():
                    with open(log_path, "rb") as f:
                        return f.read().decode()
                wait_until(lambda: "--capture is unavailable" in said() or proc.poll() is not None, 90,
                           "the line saying --capture is unavailable")
                self.assertIsNone(proc.poll(), "the copy ended")
                lines = said().splitlines()
                self.assertIn("pixalune: no private folder for the single-instance lock; another copy may run", lines)
                self.assertIn("pixalune: pixalune --capture is unavailable: this copy holds no single-instance lock "
                              "in a private folder, the only place it listens", lines)
                self.assertFalse(os.path.isdir(planted))
                self.assertEqual([p for p in bound_socket_paths(proc.pid) if "pixalune-capture" in p], [])
                r = subprocess.run([binary, "--capture", "screen"], env=env, stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE, timeout=90, **as_user)
                self.assertEqual(r.returncode, 1)
                self.assertTrue(r.stderr.decode().startswith("pixalune: Pixalune is not running"), r.stderr)
                self.assertIsNone(proc.poll())
            finally:
                remove_planted(planted)


def bound_socket_paths(pid):
    """The paths of the local sockets the process holds open."""
    inodes = set()
    for fd in os.listdir("/proc/%d/fd" % pid):
        try:
            link = os.readlink("/proc/%d/fd/%s" % (pid, fd))
        except OSError:
            continue
        if link.startswith("socket:["):
            inodes.add(link[len("socket:["):-1])
    with open("/proc/net/unix") as f:
        rows = [line.split() for line in f.readlines()[1:]]
    return [row[7] for row in rows if len(row) >= 8 and row[6] in inodes]


def remove_planted(path):
    if os.path.isdir(path) and not os.path.islink(path):
        shutil.rmtree(path, ignore_errors=True)
    elif os.path.lexists(path):
        os.unlink(path)


class NoDisplayTest(unittest.TestCase):
    def test_without_a_display_one_line_on_stderr_and_a_failure_code(self):
        env = dict(os.environ)
        env["DISPLAY"] = ":65000"
        env.pop("WAYLAND_DISPLAY", None)
        r = subprocess.run([PIXALUNE_BIN], env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=30)
        self.assertEqual(r.returncode, 1)
        lines = r.stderr.decode().splitlines()
        self.assertEqual(len(lines), 1, lines)
        self.assertIn(":65000", lines[0])
        self.assertEqual(r.stdout, b"")


if __name__ == "__main__":
    unittest.main()
