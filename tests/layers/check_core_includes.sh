#!/bin/sh
# The core folders, the application layer and the platform interface build without any window system:
# fails, naming the lines, when one of their files includes Qt, xcb, Xlib, Wayland or D-Bus,
# or when a Win32 header is included outside the win32/ folders that hold the core's
# Windows file calls; and when a file of the platform layer includes the windows or the
# program entry above it.
src="$1/src"
hits=$(cd "$src" && grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"](Q[A-Za-z]|qt|xcb/|X11/|wayland-|dbus)' \
    errors image layout capture output print i18n application platform/*.h platform/*.cpp platform/posix \
    platform/capture_command/*.h platform/capture_command/*.cpp)
if [ -n "$hits" ]; then
    echo "core files that include a window-system header:"
    echo "$hits"
    exit 1
fi
win32=$(cd "$src" && grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"](windows|winbase|winuser|wingdi|shellapi|commdlg|dwmapi)\.h' \
    errors image layout capture output print i18n application platform/*.h platform/*.cpp platform/posix \
    platform/capture_command/*.h platform/capture_command/*.cpp | grep -v '^[a-z0-9_]*/win32/')
if [ -n "$win32" ]; then
    echo "core files outside a win32/ folder that include a Win32 header:"
    echo "$win32"
    exit 1
fi
upward=$(cd "$src" && grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"(ui|app)/' platform)
if [ -n "$upward" ]; then
    echo "platform files that include the layers above them:"
    echo "$upward"
    exit 1
fi
echo "core folders and the application layer are free of Qt, xcb, Xlib, Wayland and D-Bus; Win32 only in their win32/ folders; the platform includes nothing above it"
