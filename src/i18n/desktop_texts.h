// What the program tells the user about the desktop it runs on: which desktop it
// is, how to bind the capture keys there, and what a capture command that comes
// in the middle of a capture is answered.
#pragma once

#include <string>
#include <string_view>

#include "i18n/language.h"

namespace pixalune {

enum class DesktopFamily { Gnome, Kde, Sway, Hyprland, Other };

// The desktop named by XDG_CURRENT_DESKTOP (a colon-separated list, first match
// wins, case ignored: "ubuntu:GNOME", "KDE", "sway", "Hyprland").
DesktopFamily desktopFamilyOf(std::string_view currentDesktop);

// The desktop of this session: the one XDG_CURRENT_DESKTOP names, else the
// compositor whose IPC variable is set (SWAYSOCK, HYPRLAND_INSTANCE_SIGNATURE),
// since a compositor started without a desktop session names itself only there.
// Null stands for an unset variable.
DesktopFamily sessionDesktopFamily(const char* currentDesktop, const char* swaySocket,
                                   const char* hyprlandInstance);

// The same, read from the program's environment.
DesktopFamily sessionDesktopFamily();

// The one line on standard error when Print cannot be had as a global shortcut:
// the desktop's own way of binding `pixalune --capture`.
std::string captureBindingAdvice(DesktopFamily desktop);

// Said once when the desktop accepted the global shortcuts but bound no key to
// them: the steps that bind one on that desktop.
std::string unboundShortcutsAdvice(DesktopFamily desktop);

// The answer to `pixalune --capture` while another capture is being taken.
std::string captureBusyText(Language language);

}  // namespace pixalune
