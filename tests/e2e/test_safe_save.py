"""Saving in folders that others can write, through the real dialog:
- a link another user planted in a sticky folder open to everyone is refused, and
  the file it points at stays byte for byte; a dangling link is refused too;
- another user watching the folder with inotify never opens the file being written
  (an 8K picture over a private file);
- a save killed part way leaves nothing in the folder but the target;
- a pipe in the target's place is an error at once, not a frozen program;
- a name typed into /proc, whose files block when read (kmsg), lists the folder in
  the dialog without opening them and gives the usual error;
- names of 255 bytes (ASCII and UTF-8) save and read back; 256 bytes say why not.
Other users are throw-away system accounts the test creates (it runs as root)."""
import json
import os
import select
import shutil
import stat
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from image_checks import CheckFailed, check_saved, keep_for_inspection  # noqa: E402
from waylandsession import ensure_test_user  # noqa: E402
from xsession import HERE, XSession, wait_until  # noqa: E402

OTHER_USER = "pixalune-other"   # plays the other user of a shared machine
WATCHER = os.path.join(HERE, "tools", "folder_watcher.py")
PNG = 5
BMP = 3
CREATE_ERROR = "Impossible de créer le fichier "


def as_user(user):
    """Popen arguments that run a command as `user`."""
    return {"user": user.pw_uid, "group": user.pw_gid, "extra_groups": []}


def shared_folder(mode):
    """A folder under /tmp that other users can reach, removed by the caller."""
    path = tempfile.mkdtemp(prefix="pixalune-shared-")
    os.chmod(path, mode)
    return path


def readable_copy(script):
    """A copy of `script` that any user can run, in a folder of its own removed by the
    caller: the tree may sit where other users cannot reach (under /root)."""
    folder = tempfile.mkdtemp(prefix="pixalune-tool-")
    os.chmod(folder, 0o755)
    path = os.path.join(folder, os.path.basename(script))
    shutil.copyfile(script, path)
    os.chmod(path, 0o644)
    return folder, path


def first_line(proc, timeout):
    """The first line `proc` writes, waiting at most `timeout` seconds for it."""
    line = []
    deadline = time.monotonic() + timeout
    while not line or line[-1] != b"\n":
        left = deadline - time.monotonic()
        if left <= 0 or not select.select([proc.stdout], [], [], left)[0]:
            raise AssertionError("no line from %s in %ss" % (proc.args, timeout))
        byte = os.read(proc.stdout.fileno(), 1)
        if not byte:
            break
        line.append(byte)
    return b"".join(line)


def read(path):
    with open(path, "rb") as f:
        return f.read()


class SaveSession:
    """The program on a private display, with the moves of one save."""

    def __init__(self, test, x):
        self.test, self.x = test, x
        self.proc = None

    def start(self):
        self.proc = self.x.start_pixalune()

    def restart(self):
        # A failed save keeps its path for the next click: each case starts afresh.
        if self.proc:
            self.x.end(self.proc)
        self.start()

    def save(self, typed, filter_index):
        """Print Screen, then Save with `typed` and the filter; returns at once."""
        main = self.x.press_print(self.proc, timeout=120)  # an 8K capture takes a while
        dialog = self.x.open_save_dialog(main)
        self.x.confirm_save_dialog(self.proc, dialog, typed, filter_index)

    def box(self, timeout=30):
        """The one message box the program shows: (window, title, text)."""
        boxes = wait_until(lambda: self.x.message_boxes(self.proc), timeout, "a message box")
        self.test.assertEqual(len(boxes), 1, boxes)
        return boxes[0]

    def expect_create_error(self, path, timeout=30):
        window, title, text = self.box(timeout)
        self.test.assertEqual(text, CREATE_ERROR + path)
        self.x.answer_box(self.proc, window, "Return")

    def answer_replace_question(self, real_path, key="Return", wait=True):
        """Checks the question and answers it; `wait` False presses the key once and
        returns at once."""
        window, title, text = self.box()
        self.test.assertEqual(title, "Confirmation")
        self.test.assertEqual(text, real_path + " existe déjà.\nVoulez-vous le remplacer ?")
        if wait:
            self.x.answer_box(self.proc, window, key)
        else:
            self.x.xdotool("windowactivate", "--sync", window, check=False)
            self.x.xdotool("key", key)


class LinksTest(unittest.TestCase):
    def test_links_another_user_planted_or_that_lead_nowhere_are_refused(self):
        other = ensure_test_user(OTHER_USER)
        shared = shared_folder(0o1777)
        try:
            with XSession(width=320, height=240, tray=True) as x:
                x.show_pattern()
                victim = os.path.join(x.tmp, "victim.png")
                secret = os.urandom(4096)
                with open(victim, "wb") as f:
                    f.write(secret)
                os.chmod(victim, 0o600)
                planted = os.path.join(shared, "shot.png")
                subprocess.run(["ln", "-s", victim, planted], check=True, timeout=30, **as_user(other))
                self.assertEqual(os.lstat(planted).st_uid, other.pw_uid)
                mine = os.path.join(x.tmp, "mine")
                os.makedirs(mine)
                dangling = os.path.join(mine, "later.png")
                os.symlink(os.path.join(mine, "nothing-yet.png"), dangling)

                session = SaveSession(self, x)
                for typed, link in ((os.path.join(shared, "shot"), planted),
                                    (os.path.join(mine, "later"), dangling)):
                    with self.subTest(link=link):
                        session.restart()
                        session.save(typed, PNG)
                        # Refused before any question: nothing would be replaced.
                        session.expect_create_error(link)
                        self.assertTrue(os.path.islink(link))
                self.assertEqual(read(victim), secret)
                self.assertEqual(sorted(os.listdir(mine)), ["later.png"])
                self.assertEqual(sorted(os.listdir(shared)), ["shot.png"])
        finally:
            shutil.rmtree(shared, ignore_errors=True)


class PrivateWhileWrittenTest(unittest.TestCase):
    def test_another_user_watching_the_folder_never_opens_the_file_being_written(self):
        other = ensure_test_user(OTHER_USER)
        folder = shared_folder(0o755)
        tools, watcher_script = readable_copy(WATCHER)
        try:
            with XSession(width=7680, height=4320, tray=True) as x:
                x.show_pattern()
                target = os.path.join(folder, "shot.bmp")
                with open(target, "wb") as f:
                    f.write(b"a private picture")
                os.chmod(target, 0o600)
                session = SaveSession(self, x)
                session.start()
                screen = x.screenshot()
                watcher = x.spawn("watcher", [sys.executable, watcher_script, folder], stdout=subprocess.PIPE,
                                  **as_user(other))
                self.assertEqual(first_line(watcher, 30).strip(), b"ready")

                for typed, index, written in (("shot", BMP, "shot.bmp"), ("shot", PNG, "shot.png")):
                    path = os.path.join(folder, written)
                    before = os.stat(path).st_mtime_ns if os.path.exists(path) else None
                    session.save(os.path.join(folder, typed), index)
                    if before is not None:
                        session.answer_replace_question(path, wait=False)
                    wait_until(lambda: os.path.exists(path) and os.stat(path).st_mtime_ns != before, 120,
                               "%s to be written" % written)
                    wait_until(lambda: not x.find_windows(name="(Enregistrer sous|Save As)", visible=True), 30,
                               "the save dialog to close")
                    x.minimize_after_save(session.proc)
                    # Written whole, with the old file's mode.
                    check_saved(path, screen, "BMP" if index == BMP else "PNG", None, exact=False)
                    if written == "shot.bmp":
                        self.assertEqual(stat.S_IMODE(os.stat(path).st_mode), 0o600)

                watcher.terminate()
                report = json.loads(watcher.communicate(timeout=30)[0].decode().strip().splitlines()[-1])
                x.end(watcher)
            print("watcher: %d events, refused %s, opened %s" % (report["events"], report["refused"],
                                                                 report["opened"]), file=sys.stderr)
            self.assertGreater(report["events"], 0, "the watcher saw nothing: the test proves nothing")
            self.assertIn("shot.bmp", report["refused"])
            # The new PNG takes the usual mode and may be read once complete; nothing else may.
            self.assertEqual([name for name in report["opened"] if name != "shot.png"], [])
            self.assertEqual(sorted(os.listdir(folder)), ["shot.bmp", "shot.png"])
        finally:
            shutil.rmtree(folder, ignore_errors=True)
            shutil.rmtree(tools, ignore_errors=True)


def file_being_written(pid, folder):
    """(fd, bytes written so far) of a file the program holds open for writing in
    `folder`, or None."""
    fds = "/proc/%d/fd" % pid
    try:
        entries = os.listdir(fds)
    except OSError:
        return None
    for fd in entries:
        try:
            where = os.readlink(os.path.join(fds, fd))
            with open("/proc/%d/fdinfo/%s" % (pid, fd)) as f:
                info = dict(line.split(":", 1) for line in f if ":" in line)
        except OSError:
            continue
        if where.startswith(folder + "/") and int(info["flags"], 8) & os.O_ACCMODE != os.O_RDONLY:
            return int(fd), int(info["pos"])
    return None


def kill_point(pid, folder, threshold, full_size, target, old_inode):
    """"writing" once the program's new file in `folder` holds `threshold` bytes and
    is not yet whole, "done" once the save has put a new file at `target`, else None.
    A whole file still open is being named: a kill there may leave it complete under
    its hidden name for an instant, which is not what this test is about."""
    writing = file_being_written(pid, folder)
    if writing and threshold <= writing[1] and (writing[1] < full_size or not full_size):
        return "writing"
    try:
        inode = os.stat(target).st_ino
    except FileNotFoundError:
        return None
    return "done" if inode != old_inode and not writing else None


class KilledSaveTest(unittest.TestCase):
    def test_saves_killed_part_way_leave_only_the_target(self):
        # Where each kill lands, as a share of the file: 0 is as soon as it is open.
        shares = [0.0, 0.2, 0.4, 0.6, 0.8, 0.1, 0.5, 0.9]
        with XSession(width=3840, height=2160, tray=True) as x:
            x.show_pattern()
            out = os.path.join(x.tmp, "out")
            os.makedirs(out)
            target = os.path.join(out, "shot.png")
            session = SaveSession(self, x)
            landed = []
            session.start()
            screen = x.stable_root_image()

            def fresh_copy():
                # Each copy captures a screen that has taken back its picture: the killed
                # copy's windows repainted over, the new tray icon drawn.
                session.restart()
                x.wait_for_screen(screen, what="the screen to be as before the killed save")

            def killed_save(share, full_size, replacing):
                fresh_copy()
                old_inode = os.stat(target).st_ino if replacing else None
                session.save(os.path.join(out, "shot"), PNG)
                if replacing:
                    # One Oui, then watch at once: the box stays on screen while the
                    # program is busy saving.
                    session.answer_replace_question(target, wait=False)
                try:
                    state = wait_until(lambda: kill_point(session.proc.pid, out, int(share * full_size), full_size,
                                                          target, old_inode), 120,
                                       "the save to reach %d%%" % (100 * share),
                                       interval=0.002)
                except AssertionError as e:
                    raise AssertionError("%s; the folder holds %s, the program shows %s" % (
                        e, os.listdir(out), [(t, text) for _, t, text in x.message_boxes(session.proc)]))
                session.proc.kill()
                session.proc.wait(30)
                landed.append(state)
                left = sorted(os.listdir(out))
                if replacing or state == "done":
                    self.assertEqual(left, ["shot.png"])
                    # The old file or the new one, whole either way.
                    try:
                        check_saved(target, screen, "PNG", None)
                    except CheckFailed as e:
                        kept = keep_for_inspection("killed-save", [target],
                                                   {"screen.png": screen, "screen-now.png": x.root_image()})
                        which = "the old file" if os.stat(target).st_ino == old_inode else "a new file"
                        raise CheckFailed("%s (%s, the kill landed at %s); kept in %s" % (e, which, state, kept))
                else:
                    self.assertEqual(left, [])

            # A new file killed as soon as it is written: nothing at all is left.
            killed_save(0.0, 0, replacing=False)
            fresh_copy()
            x.save_through_dialog(session.proc, x.press_print(session.proc, timeout=60), os.path.join(out, "shot"), PNG,
                                  target, timeout=120)
            x.minimize_after_save(session.proc)
            full_size = os.path.getsize(target)
            for trial, share in enumerate(shares):
                with self.subTest(trial=trial, share=share):
                    killed_save(share, full_size, replacing=True)
            mid_write = landed.count("writing")
            print("kill -9 during a save: %d of %d kills landed while the new file was being written "
                  "(a whole file is %d bytes)" % (mid_write, len(landed), full_size), file=sys.stderr)
            self.assertGreater(mid_write, len(landed) // 2, "too few kills landed during a write")


class PipeTargetTest(unittest.TestCase):
    def test_a_pipe_in_the_targets_place_is_an_error_at_once(self):
        with XSession(width=320, height=240, tray=True) as x:
            x.show_pattern()
            out = os.path.join(x.tmp, "out")
            os.makedirs(out)
            fifo = os.path.join(out, "shot.png")
            os.mkfifo(fifo)
            session = SaveSession(self, x)
            session.start()
            session.save(os.path.join(out, "shot"), PNG)
            session.answer_replace_question(fifo, wait=False)
            answered = time.monotonic()
            # The cheapest look for the error box, so that the figure is the program's.
            wait_until(lambda: x.find_windows(name="Information", visible=True), 60, "the error box")
            seconds = time.monotonic() - answered
            session.expect_create_error(fifo)
            print("a pipe as the target: the error showed %.2f s after Oui" % seconds, file=sys.stderr)
            # A blocked open would never end; a loaded machine may take a few seconds.
            self.assertLess(seconds, 10)
            self.assertTrue(stat.S_ISFIFO(os.lstat(fifo).st_mode))
            self.assertIsNone(session.proc.poll())


class BlockingFilesFolderTest(unittest.TestCase):
    def test_a_name_typed_in_proc_keeps_the_dialog_answering_and_gives_the_usual_error(self):
        with XSession(width=320, height=240, tray=True) as x:
            x.show_pattern()
            session = SaveSession(self, x)
            session.start()
            main = x.press_print(session.proc)
            dialog = x.open_save_dialog(main)
            # Typing the folder makes the dialog list its names for completion; a look
            # inside /proc/kmsg for its icon would block the program before the list shows.
            x.xdotool("windowactivate", "--sync", dialog, check=False)
            x.xdotool("key", "ctrl+a")
            x.type_text("/proc/")
            wait_until(lambda: x.popup_windows(session.proc), 30, "the list of the names in /proc")
            x.close_completion_list(session.proc, dialog)
            x.confirm_save_dialog(session.proc, dialog, "/proc/shot", PNG)
            confirmed = time.monotonic()
            wait_until(lambda: x.find_windows(name="Information", visible=True), 60, "the error box")
            print("a name in /proc: the error showed %.2f s after Enter" % (time.monotonic() - confirmed),
                  file=sys.stderr)
            session.expect_create_error("/proc/shot.png")
            self.assertFalse(os.path.exists("/proc/shot.png"))
            # The box came and went on the keys: the program answers and keeps its window.
            self.assertIsNone(session.proc.poll())
            self.assertTrue(x.main_window(session.proc))


class LongNamesTest(unittest.TestCase):
    def test_every_name_up_to_255_bytes_saves_and_a_longer_one_says_why_not(self):
        with XSession(width=320, height=240, tray=True) as x:
            x.show_pattern()
            out = os.path.join(x.tmp, "out")
            os.makedirs(out)
            session = SaveSession(self, x)
            session.start()
            screen = x.screenshot()
            # The filter's ".png" makes each name 255 bytes.
            for typed in ("a" * 251, "é" * 125 + "x"):
                with self.subTest(chars=len(typed)):
                    target = os.path.join(out, typed + ".png")
                    self.assertEqual(len(os.path.basename(target).encode()), 255)
                    main = x.press_print(session.proc)
                    x.save_through_dialog(session.proc, main, os.path.join(out, typed), PNG, target)
                    x.minimize_after_save(session.proc)
                    check_saved(target, screen, "PNG", None)
            too_long = os.path.join(out, "b" * 252 + ".png")
            session.save(too_long[:-4], PNG)
            session.expect_create_error(too_long)
            self.assertEqual(len(os.listdir(out)), 2)


if __name__ == "__main__":
    unittest.main()
