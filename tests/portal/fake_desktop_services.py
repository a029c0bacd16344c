#!/usr/bin/env python3
"""Stand-ins for the desktop's portal (Screenshot, GlobalShortcuts) and KWin's
screenshot interface, on the bus of DBUS_SESSION_BUS_ADDRESS. They speak the
documented interfaces, so the program's marshalling, signals and errors are what
the tests exercise. Every call is logged as one JSON line to --log.

Behaviour by option:
  --screenshot-reply CODE   the Screenshot request's response code (0 by default)
  --screenshot-file PATH    the picture returned: copied to a fresh file whose URI is sent
  --screenshot-uri URI      the URI sent, as is
  --screenshot-silent       never answer a Screenshot request
  --screenshot-late MS      answer a Screenshot request MS milliseconds late, with a
                            fresh picture file (as GNOME does once its question is answered)
  --stored-permission WORD  the permission store keeps WORD ("yes", "no") for the
                            empty application id in its screenshot table; without it
                            the table is missing, as before any question was asked
  --known-shortcuts         ListShortcuts reports both of the program's shortcuts
  --bind-reply CODE         BindShortcuts' response code (0 by default)
  --bind-nothing            BindShortcuts succeeds but binds nothing: ListShortcuts
                            stays empty (KDE Plasma 5.27's portal)
  --no-global-shortcuts     leave the GlobalShortcuts interface out
  --kwin-picture WxH        KWin's CaptureActiveWindow sends a known picture of that size
  --kwin-bad-stride         ... announcing a stride shorter than a row
  --kwin-shadow L,T,R,B     ... inside a shadow margin of those widths, as KWin
                            draws a framed window's: translucent black fading out
  --host-registry           offer org.freedesktop.host.portal.Registry, which, like
                            xdg-desktop-portal's, refuses a connection that has already
                            made a portal call
Test control on org.pixalune.Test at /: Activate(s shortcut_id) emits Activated on
the last session."""
import argparse
import json
import os
import shutil
import struct
import sys
import tempfile

import dbus
import dbus.service
from dbus.mainloop.glib import DBusGMainLoop
from gi.repository import GLib

PORTAL = "org.freedesktop.portal.Desktop"
PORTAL_PATH = "/org/freedesktop/portal/desktop"
SHORTCUTS = "org.freedesktop.portal.GlobalShortcuts"

args = None
log_file = None


def log(**entry):
    log_file.write(json.dumps(entry, default=str) + "\n")
    log_file.flush()


def plain(value):
    """dbus-python values as JSON-friendly Python values."""
    if isinstance(value, (dbus.Dictionary, dict)):
        return {str(k): plain(v) for k, v in value.items()}
    if isinstance(value, (dbus.Array, dbus.Struct, list, tuple)):
        return [plain(v) for v in value]
    if isinstance(value, dbus.Boolean):
        return bool(value)
    if isinstance(value, (dbus.String, dbus.ObjectPath)):
        return str(value)
    if isinstance(value, (dbus.Int32, dbus.UInt32, dbus.Int64, dbus.UInt64, dbus.Byte)):
        return int(value)
    return value


def request_path(sender, token):
    return "/org/freedesktop/portal/desktop/request/%s/%s" % (sender[1:].replace(".", "_"), token)


class Request(dbus.service.Object):
    def __init__(self, bus, path):
        super().__init__(bus, path)

    @dbus.service.signal("org.freedesktop.portal.Request", signature="ua{sv}")
    def Response(self, code, results):
        pass

    @dbus.service.method("org.freedesktop.portal.Request", in_signature="", out_signature="")
    def Close(self):
        log(method="Request.Close", path=self._object_path)


class Session(dbus.service.Object):
    @dbus.service.method("org.freedesktop.portal.Session", in_signature="", out_signature="")
    def Close(self):
        log(method="Session.Close", path=self._object_path)


def answer_later(request, code, results):
    # Answer after the method's own reply, as a real portal does.
    GLib.timeout_add(20, lambda: (request.Response(dbus.UInt32(code), dbus.Dictionary(results, signature="sv")), False)[1])


class Portal(dbus.service.Object):
    def __init__(self, bus):
        super().__init__(bus, PORTAL_PATH)
        self.bus = bus
        self.session = None
        self.held = []
        self.bound = []
        self.callers = set()

    def _request(self, sender, options):
        self.callers.add(str(sender))
        token = str(options.get("handle_token", "t%d" % len(self.held)))
        request = Request(self.bus, request_path(sender, token))
        self.held.append(request)
        return request

    @dbus.service.method("org.freedesktop.portal.Screenshot", in_signature="sa{sv}", out_signature="o",
                         sender_keyword="sender")
    def Screenshot(self, parent, options, sender=None):
        log(method="Screenshot", parent=str(parent), options=plain(options))
        request = self._request(sender, options)
        if args.screenshot_silent:
            return request._object_path
        results = {}
        if args.screenshot_uri:
            results["uri"] = dbus.String(args.screenshot_uri)
        elif (args.screenshot_reply == 0 and args.screenshot_file) or args.screenshot_late:
            results["uri"] = dbus.String("file://" + self._picture_file())
        if args.screenshot_late:
            def late():
                log(method="late answer", uri=str(results["uri"]))
                request.Response(dbus.UInt32(0), dbus.Dictionary(results, signature="sv"))
                return False
            GLib.timeout_add(args.screenshot_late, late)
            return request._object_path
        answer_later(request, args.screenshot_reply, results)
        return request._object_path

    def _picture_file(self):
        fd, path = tempfile.mkstemp(prefix="Screenshot-", suffix=".png", dir=args.picture_dir)
        os.close(fd)
        if args.screenshot_file:
            shutil.copyfile(args.screenshot_file, path)
        return path

    @dbus.service.method(SHORTCUTS, in_signature="a{sv}", out_signature="o", sender_keyword="sender")
    def CreateSession(self, options, sender=None):
        log(method="CreateSession", options=plain(options))
        request = self._request(sender, options)
        path = "/org/freedesktop/portal/desktop/session/%s/%s" % (
            sender[1:].replace(".", "_"), options["session_handle_token"])
        self.session = Session(self.bus, path)
        answer_later(request, 0, {"session_handle": dbus.String(path)})
        return request._object_path

    @dbus.service.method(SHORTCUTS, in_signature="oa{sv}", out_signature="o", sender_keyword="sender")
    def ListShortcuts(self, session, options, sender=None):
        log(method="ListShortcuts", session=str(session))
        request = self._request(sender, options)
        shortcuts = list(self.bound)
        if args.known_shortcuts:
            for sid in ("capture-screen", "capture-window"):
                shortcuts.append(dbus.Struct((sid, dbus.Dictionary({"description": "x"}, signature="sv"))))
        answer_later(request, 0, {"shortcuts": dbus.Array(shortcuts, signature="(sa{sv})")})
        return request._object_path

    @dbus.service.method(SHORTCUTS, in_signature="oa(sa{sv})sa{sv}", out_signature="o", sender_keyword="sender")
    def BindShortcuts(self, session, shortcuts, parent, options, sender=None):
        log(method="BindShortcuts", session=str(session), shortcuts=plain(shortcuts), parent=str(parent))
        request = self._request(sender, options)
        if args.bind_reply == 0 and not args.bind_nothing:
            self.bound = [dbus.Struct((sid, dbus.Dictionary({"trigger_description": "Print"}, signature="sv")))
                          for sid, _ in shortcuts]
        bound = [] if args.bind_nothing else shortcuts
        answer_later(request, args.bind_reply, {"shortcuts": dbus.Array(bound, signature="(sa{sv})")})
        return request._object_path

    @dbus.service.signal(SHORTCUTS, signature="osta{sv}")
    def Activated(self, session, shortcut_id, timestamp, options):
        pass

    @dbus.service.method("org.freedesktop.host.portal.Registry", in_signature="sa{sv}", out_signature="",
                         sender_keyword="sender")
    def Register(self, app_id, options, sender=None):
        if not args.host_registry:
            raise dbus.exceptions.DBusException("No such interface", name="org.freedesktop.DBus.Error.UnknownMethod")
        log(method="Register", app_id=str(app_id), options=plain(options))
        if str(sender) in self.callers:
            raise dbus.exceptions.DBusException("Connection already associated with an application ID",
                                                name="org.freedesktop.portal.Error.Failed")

    @dbus.service.method("org.freedesktop.DBus.Properties", in_signature="ss", out_signature="v")
    def Get(self, interface, name):
        if interface == SHORTCUTS and not args.no_global_shortcuts and name == "version":
            return dbus.UInt32(1)
        if interface == "org.freedesktop.portal.Screenshot" and name == "version":
            return dbus.UInt32(2)
        raise dbus.exceptions.DBusException("no such property", name="org.freedesktop.DBus.Error.InvalidArgs")

    @dbus.service.method("org.pixalune.Test", in_signature="s", out_signature="")
    def Activate(self, shortcut_id):
        self.Activated(dbus.ObjectPath(self.session._object_path), shortcut_id, dbus.UInt64(1), {})


class PermissionStore(dbus.service.Object):
    @dbus.service.method("org.freedesktop.impl.portal.PermissionStore", in_signature="ss", out_signature="a{sas}v")
    def Lookup(self, table, entry):
        log(method="PermissionStore.Lookup", table=str(table), id=str(entry))
        if args.stored_permission is None or (table, entry) != ("screenshot", "screenshot"):
            raise dbus.exceptions.DBusException("No entry for %s" % entry,
                                                name="org.freedesktop.portal.Error.NotFound")
        permissions = dbus.Dictionary({"": dbus.Array([args.stored_permission], signature="s"),
                                       "some.other.app": dbus.Array(["yes"], signature="s")}, signature="sas")
        return permissions, dbus.Byte(0)


class KWin(dbus.service.Object):
    @dbus.service.method("org.kde.KWin.ScreenShot2", in_signature="a{sv}h", out_signature="a{sv}")
    def CaptureActiveWindow(self, options, pipe):
        log(method="CaptureActiveWindow", options=plain(options))
        inner_width, inner_height = (int(v) for v in args.kwin_picture.split("x"))
        left, top, right, bottom = (int(v) for v in (args.kwin_shadow or "0,0,0,0").split(","))
        width, height = left + inner_width + right, top + inner_height + bottom
        stride = width * 4
        rows = []
        for y in range(height):
            row = []
            for x in range(width):
                wx, wy = x - left, y - top
                if 0 <= wx < inner_width and 0 <= wy < inner_height:
                    # Format_ARGB32 little-endian: B, G, R, A; one known pixel per position.
                    row.append(0xFF000000 | (wx * 3 % 256) << 16 | (wy * 5 % 256) << 8 | 77)
                else:
                    # The shadow: darkest next to the frame, nothing at the picture's edge.
                    distance = max(-wx, wx - inner_width + 1, -wy, wy - inner_height + 1, 0)
                    row.append(max(0, 0xB0 - distance * 4) << 24)
            rows.append(b"".join(struct.pack("<I", v) for v in row))
        fd = pipe.take()
        data = b"".join(rows)

        def write():
            with os.fdopen(fd, "wb") as f:
                f.write(data)
            return False
        GLib.timeout_add(10, write)
        return {"type": "raw", "width": dbus.UInt32(width), "height": dbus.UInt32(height),
                "stride": dbus.UInt32(stride // 2 if args.kwin_bad_stride else stride),
                "format": dbus.UInt32(5)}  # QImage::Format_ARGB32


def main():
    global args, log_file
    parser = argparse.ArgumentParser()
    parser.add_argument("--log", required=True)
    parser.add_argument("--picture-dir", default=tempfile.gettempdir())
    parser.add_argument("--screenshot-reply", type=int, default=0)
    parser.add_argument("--screenshot-file")
    parser.add_argument("--screenshot-uri")
    parser.add_argument("--screenshot-silent", action="store_true")
    parser.add_argument("--screenshot-late", type=int)
    parser.add_argument("--stored-permission")
    parser.add_argument("--known-shortcuts", action="store_true")
    parser.add_argument("--bind-reply", type=int, default=0)
    parser.add_argument("--bind-nothing", action="store_true")
    parser.add_argument("--no-global-shortcuts", action="store_true")
    parser.add_argument("--kwin-picture")
    parser.add_argument("--kwin-bad-stride", action="store_true")
    parser.add_argument("--kwin-shadow")
    parser.add_argument("--host-registry", action="store_true")
    args = parser.parse_args()
    log_file = open(args.log, "a")

    DBusGMainLoop(set_as_default=True)
    bus = dbus.SessionBus()
    keep = [Portal(bus)]
    keep.append(PermissionStore(bus, "/org/freedesktop/impl/portal/PermissionStore"))
    names = [dbus.service.BusName("org.freedesktop.impl.portal.PermissionStore", bus)]
    if args.kwin_picture:
        keep.append(KWin(bus, "/org/kde/KWin/ScreenShot2"))
        names.append(dbus.service.BusName("org.kde.KWin", bus))
    # The portal's name last: the tests take it as the sign that every service is there.
    names.append(dbus.service.BusName(PORTAL, bus))
    print("ready", flush=True)
    GLib.MainLoop().run()


if __name__ == "__main__":
    sys.exit(main())
