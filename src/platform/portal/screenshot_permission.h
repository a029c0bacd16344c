// What the desktop has stored about letting this program take screenshots
// through the portal, read from the permission store that GNOME's portal asks
// before it shows its question and writes the user's answer to.
#pragma once

#include <QDBusConnection>

namespace pixalune {

enum class ScreenshotPermission {
    Allowed,  // the user answered yes once: no question will show
    Denied,   // the user answered no once: every request is refused at once
    Unknown,  // nothing stored, or no store: the desktop may ask the user
};

// The stored answer for this program: under the empty application id, which the
// portal gives programs that run outside a sandbox, or under its desktop entry's.
ScreenshotPermission storedScreenshotPermission(const QDBusConnection& connection);

}  // namespace pixalune
