#!/usr/bin/python3
"""A hand and an eye on a headless GNOME Shell, for the end-to-end tests: keys and the
pointer through a Mutter remote-desktop session, the shell's own screenshot through
org.gnome.Shell.Screenshot (which serves only a few well-known names, so this program
takes org.gnome.Screenshot first). Runs on the session's bus; reads one command a line
on standard input and answers "done" (or "error <text>") on standard output:
  key NAME[+NAME...]     presses the keys in order, releases them in reverse
  move X Y               puts the pointer at (X, Y) in layout pixels
  press | release        the left button
  screenshot PATH        the shell's picture of the whole screen, as PNG, to PATH
It says "ready" once both the name and the remote-desktop session are its own."""
import sys

import dbus

KEYSYMS = {
    "Escape": 0xff1b, "Return": 0xff0d, "Tab": 0xff09, "space": 0x20, "Print": 0xff61,
    "Left": 0xff51, "Up": 0xff52, "Right": 0xff53, "Down": 0xff54,
    "Shift": 0xffe1, "Control": 0xffe3, "Alt": 0xffe9, "Super": 0xffeb,
}
BTN_LEFT = 0x110
MUTTER_RD = "org.gnome.Mutter.RemoteDesktop"
MUTTER_SC = "org.gnome.Mutter.ScreenCast"


class Remote:
    def __init__(self, bus):
        self.bus = bus
        if bus.request_name("org.gnome.Screenshot", dbus.bus.NAME_FLAG_DO_NOT_QUEUE) \
                != dbus.bus.REQUEST_NAME_REPLY_PRIMARY_OWNER:
            raise RuntimeError("org.gnome.Screenshot is taken")
        rd = bus.get_object(MUTTER_RD, "/org/gnome/Mutter/RemoteDesktop")
        path = rd.CreateSession(dbus_interface=MUTTER_RD)
        self.session = dbus.Interface(bus.get_object(MUTTER_RD, path), MUTTER_RD + ".Session")
        session_id = bus.get_object(MUTTER_RD, path).Get(
            MUTTER_RD + ".Session", "SessionId", dbus_interface=dbus.PROPERTIES_IFACE)
        # Absolute pointer positions are given against a screen-cast stream of the
        # monitor, so one is recorded alongside (its frames are never read).
        sc = bus.get_object(MUTTER_SC, "/org/gnome/Mutter/ScreenCast")
        sc_path = sc.CreateSession({"remote-desktop-session-id": session_id}, dbus_interface=MUTTER_SC)
        sc_session = dbus.Interface(bus.get_object(MUTTER_SC, sc_path), MUTTER_SC + ".Session")
        self.stream = sc_session.RecordMonitor("", {"cursor-mode": dbus.UInt32(1)})
        self.session.Start()
        self.shell = dbus.Interface(bus.get_object("org.gnome.Shell.Screenshot", "/org/gnome/Shell/Screenshot"),
                                    "org.gnome.Shell.Screenshot")

    def key(self, names):
        syms = [KEYSYMS[n] if n in KEYSYMS else ord(n) for n in names.split("+")]
        for s in syms:
            self.session.NotifyKeyboardKeysym(dbus.UInt32(s), True)
        for s in reversed(syms):
            self.session.NotifyKeyboardKeysym(dbus.UInt32(s), False)

    def move(self, x, y):
        self.session.NotifyPointerMotionAbsolute(self.stream, float(x), float(y))

    def button(self, pressed):
        self.session.NotifyPointerButton(BTN_LEFT, pressed)

    def screenshot(self, path):
        ok, used = self.shell.Screenshot(False, False, path)
        if not ok:
            raise RuntimeError("the shell took no screenshot")


def main():
    remote = Remote(dbus.SessionBus())
    print("ready", flush=True)
    for line in sys.stdin:
        words = line.split()
        try:
            if words[0] == "key":
                remote.key(words[1])
            elif words[0] == "move":
                remote.move(int(words[1]), int(words[2]))
            elif words[0] in ("press", "release"):
                remote.button(words[0] == "press")
            elif words[0] == "screenshot":
                remote.screenshot(words[1])
            else:
                raise RuntimeError("unknown command %r" % words[0])
            print("done", flush=True)
        except (RuntimeError, dbus.DBusException, IndexError, ValueError) as e:
            print("error %s" % str(e).replace("\n", " "), flush=True)


if __name__ == "__main__":
    main()
