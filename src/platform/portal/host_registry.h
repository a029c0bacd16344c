// The portal's registry of host (unsandboxed) programs: telling it our application
// id lets the desktop remember a permission, such as "allow screenshots", for
// Pixalune itself rather than for a guess made from the process.
#pragma once

#include <QDBusConnection>
#include <QString>

namespace pixalune {

inline constexpr const char* kApplicationId = "fr.orvandine.pixalune";

// Registers `appId` for `connection` with org.freedesktop.host.portal.Registry. The
// portal accepts this only before any other portal call on the connection. Returns
// an empty text when registered or when the portal has no such registry (before
// xdg-desktop-portal 1.19); otherwise the portal's error.
QString registerWithHostPortal(QDBusConnection connection, const QString& appId);

// Registers the program once per connection, before its first portal call; a
// failure is written to standard error and the calls go on under the portal's guess.
void registerOnceWithHostPortal(QDBusConnection connection);

}  // namespace pixalune
