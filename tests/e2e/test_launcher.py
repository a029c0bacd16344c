"""The `pixalune` command is a launcher: it answers --help, --version and --capture
without Qt or a window system in the process, and becomes the resident program
(same process, same arguments, same environment) for anything else, found beside it
in the build folder's layout or the installed one."""
import os
import shutil
import subprocess
import tempfile
import unittest

PIXALUNE_BIN = os.environ["PIXALUNE_BIN"]
PIXALUNE_VERSION = os.environ.get("PIXALUNE_VERSION", "")

# What a process that needs no window system may load: the C and C++ run-times, and
# the sanitizers' in a sanitizer build.
ALLOWED_LIBRARY_PREFIXES = ("libc.so", "libm.so", "libstdc++.so", "libgcc_s.so", "ld-linux", "libasan.so",
                            "libubsan.so")

# Stands in for the resident program: writes its process id, its arguments and one
# variable of its environment where the test reads them.
STAND_IN = """#!/bin/sh
{ echo "$$"; echo "$PIXALUNE_TEST_MARK"; for a in "$@"; do echo "arg $a"; done; } >"$PIXALUNE_TEST_REPORT"
exit 7
"""


def needed_libraries(path):
    out = subprocess.run(["readelf", "-d", path], capture_output=True, text=True, check=True, timeout=60).stdout
    return [line.split("[", 1)[1].split("]", 1)[0] for line in out.splitlines() if "(NEEDED)" in line]


class LauncherTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="pixalune-launcher-")
        self.addCleanup(shutil.rmtree, self.tmp)
        self.home = os.path.join(self.tmp, "home")
        os.makedirs(os.path.join(self.home, "runtime"))
        self.report = os.path.join(self.tmp, "report")

    def env(self, **extra):
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "PIXALUNE_PLATFORM")}
        env.update(HOME=self.home, XDG_RUNTIME_DIR=os.path.join(self.home, "runtime"),
                   PIXALUNE_TEST_REPORT=self.report, PIXALUNE_TEST_MARK="kept", **extra)
        return env

    def layout(self, launcher_folder, program_path):
        """A copy of the launcher at launcher_folder/pixalune, and the stand-in at
        program_path (relative to the temporary folder) unless it is None."""
        folder = os.path.join(self.tmp, launcher_folder)
        os.makedirs(folder, exist_ok=True)
        launcher = os.path.join(folder, "pixalune")
        shutil.copy2(PIXALUNE_BIN, launcher)
        if program_path is not None:
            program = os.path.join(self.tmp, program_path)
            os.makedirs(os.path.dirname(program), exist_ok=True)
            with open(program, "w") as f:
                f.write(STAND_IN)
            os.chmod(program, 0o755)
        return launcher

    def run_through_shell(self, launcher, args):
        """Runs the launcher as the shell's own process, so that its process id is known."""
        pid_file = os.path.join(self.tmp, "shell-pid")
        r = subprocess.run(["sh", "-c", 'echo $$ >"$0"; exec "$@"', pid_file, launcher] + args, env=self.env(),
                           stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=60)
        with open(pid_file) as f:
            return r, int(f.read())

    def test_links_no_window_system_nor_qt(self):
        libraries = needed_libraries(PIXALUNE_BIN)
        self.assertTrue(libraries, "readelf listed no library at all")
        unexpected = [lib for lib in libraries if not lib.startswith(ALLOWED_LIBRARY_PREFIXES)]
        self.assertEqual(unexpected, [])

    def test_becomes_the_program_in_either_layout(self):
        for launcher_folder, program_path in [("build", "build/libexec/pixalune/pixalune"),
                                               ("usr/bin", "usr/libexec/pixalune/pixalune")]:
            with self.subTest(layout=launcher_folder):
                launcher = self.layout(launcher_folder, program_path)
                args = ["--platform", "wayland"]
                r, shell_pid = self.run_through_shell(launcher, args)
                self.assertEqual(r.returncode, 7, r.stderr)
                with open(self.report) as f:
                    lines = f.read().splitlines()
                os.unlink(self.report)
                # the same process: whoever started the command follows the program by its id
                self.assertEqual(lines[0], str(shell_pid))
                self.assertEqual(lines[1], "kept")
                self.assertEqual(lines[2:], ["arg " + a for a in args])

    def test_answers_itself_without_starting_the_program(self):
        launcher = self.layout("build", "build/libexec/pixalune/pixalune")
        cases = [
            (["--version"], 0, "pixalune %s\n" % PIXALUNE_VERSION, ""),
            (["--bogus"], 2, "", "pixalune: unknown option '--bogus' (see pixalune --help)\n"),
            (["--capture", "screen"], 1, "", None),
        ]
        for args, status, out, err in cases:
            with self.subTest(args=args):
                r = subprocess.run([launcher] + args, env=self.env(), stdin=subprocess.DEVNULL,
                                   capture_output=True, text=True, timeout=60)
                self.assertEqual(r.returncode, status, r.stderr)
                self.assertEqual(r.stdout, out)
                if err is not None:
                    self.assertEqual(r.stderr, err)
                else:
                    self.assertRegex(r.stderr, r"^pixalune: .*\n$")
                self.assertFalse(os.path.exists(self.report), "the program was started")

    def test_without_the_program_it_says_so(self):
        launcher = self.layout("alone", None)
        r = subprocess.run([launcher], env=self.env(), stdin=subprocess.DEVNULL, capture_output=True, text=True,
                           timeout=60)
        self.assertEqual(r.returncode, 1)
        self.assertRegex(r.stderr, r"^pixalune: cannot start .*/libexec/pixalune/pixalune: No such file or directory\n$")

    def test_the_build_folder_launcher_reaches_the_real_program(self):
        # Only the program reads PIXALUNE_PLATFORM: its refusal shows the launcher started it.
        r = subprocess.run([PIXALUNE_BIN], env=self.env(PIXALUNE_PLATFORM="mir"), stdin=subprocess.DEVNULL,
                           capture_output=True, text=True, timeout=60)
        self.assertEqual(r.returncode, 2)
        self.assertEqual(r.stderr, "pixalune: unknown platform 'mir' in PIXALUNE_PLATFORM (x11 or wayland)\n")


if __name__ == "__main__":
    unittest.main()
