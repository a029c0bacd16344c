#!/usr/bin/python3
"""KWin's own picture of the whole workspace, through org.kde.KWin.ScreenShot2, written
to the PNG file named by the first argument; with --cursor, the pointer drawn in it. KWin answers only a program whose desktop
entry lists that interface in X-KDE-DBUS-Restricted-Interfaces with this program's
executable (here the interpreter) in Exec=; the test session writes one."""
import os
import sys

import dbus
from PIL import Image

# The QImage formats KWin sends, as PIL's raw modes on a little-endian machine.
FORMATS = {4: "BGRX", 5: "BGRA", 6: "BGRA"}


def main():
    read_end, write_end = os.pipe()
    shot = dbus.SessionBus().get_object("org.kde.KWin", "/org/kde/KWin/ScreenShot2")
    cursor = "--cursor" in sys.argv[2:]
    result = shot.CaptureWorkspace({"include-cursor": cursor, "native-resolution": True},
                                   dbus.types.UnixFd(write_end), dbus_interface="org.kde.KWin.ScreenShot2")
    os.close(write_end)
    width, height, stride = int(result["width"]), int(result["height"]), int(result["stride"])
    data = bytearray()
    while len(data) < stride * height:
        chunk = os.read(read_end, 1 << 20)
        if not chunk:
            break
        data += chunk
    os.close(read_end)
    img = Image.frombuffer("RGBA", (width, height), bytes(data), "raw", FORMATS[int(result["format"])], stride, 1)
    img.convert("RGB").save(sys.argv[1])


if __name__ == "__main__":
    main()
