"""The pixalune command copied where another user can run it: the launcher and the
program it becomes, in the build folder's layout (the launcher finds the program
in libexec/pixalune/ beside itself)."""
import os
import shutil


def copy_pixalune(launcher, folder, owner=None):
    """Copies the launcher to folder/pixalune and its program to
    folder/libexec/pixalune/pixalune, readable and runnable by everyone (and owned by
    `owner`, a pwd entry, when given); returns the launcher's copy."""
    program = os.path.join(os.path.dirname(launcher), "libexec", "pixalune", "pixalune")
    libexec = os.path.join(folder, "libexec")
    program_folder = os.path.join(libexec, "pixalune")
    os.makedirs(program_folder, exist_ok=True)
    copies = [(launcher, os.path.join(folder, "pixalune")), (program, os.path.join(program_folder, "pixalune"))]
    for source, target in copies:
        shutil.copyfile(source, target)
        os.chmod(target, 0o755)
    for path in (libexec, program_folder):
        os.chmod(path, 0o755)
    if owner is not None:
        for path in [libexec, program_folder] + [target for _, target in copies]:
            os.chown(path, owner.pw_uid, owner.pw_gid)
    return copies[0][1]
