#include "i18n/desktop_texts.h"

#include <cctype>
#include <cstdlib>

namespace pixalune {

namespace {

bool sameName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

DesktopFamily familyOfName(std::string_view name)
{
    if (sameName(name, "GNOME") || sameName(name, "GNOME-Classic") || sameName(name, "GNOME-Flashback"))
        return DesktopFamily::Gnome;
    if (sameName(name, "KDE")) return DesktopFamily::Kde;
    if (sameName(name, "sway")) return DesktopFamily::Sway;
    if (sameName(name, "Hyprland")) return DesktopFamily::Hyprland;
    return DesktopFamily::Other;
}

}  // namespace

DesktopFamily desktopFamilyOf(std::string_view currentDesktop)
{
    while (!currentDesktop.empty()) {
        const std::size_t colon = currentDesktop.find(':');
        const DesktopFamily family = familyOfName(currentDesktop.substr(0, colon));
        if (family != DesktopFamily::Other) return family;
        if (colon == std::string_view::npos) break;
        currentDesktop.remove_prefix(colon + 1);
    }
    return DesktopFamily::Other;
}

DesktopFamily sessionDesktopFamily(const char* currentDesktop, const char* swaySocket, const char* hyprlandInstance)
{
    const DesktopFamily named = desktopFamilyOf(currentDesktop ? currentDesktop : "");
    if (named != DesktopFamily::Other) return named;
    if (swaySocket && *swaySocket) return DesktopFamily::Sway;
    if (hyprlandInstance && *hyprlandInstance) return DesktopFamily::Hyprland;
    return DesktopFamily::Other;
}

DesktopFamily sessionDesktopFamily()
{
    return sessionDesktopFamily(std::getenv("XDG_CURRENT_DESKTOP"), std::getenv("SWAYSOCK"),
                                std::getenv("HYPRLAND_INSTANCE_SIGNATURE"));
}

std::string captureBindingAdvice(DesktopFamily desktop)
{
    const std::string lead = "pixalune: no global shortcut for Print here; ";
    switch (desktop) {
    case DesktopFamily::Gnome:
        return lead + "in Settings › Keyboard › View and Customize Shortcuts › Custom Shortcuts, add Print with the command "
                      "\"pixalune --capture screen\" (and \"pixalune --capture window\", \"pixalune --capture "
                      "selection\" for other keys)";
    case DesktopFamily::Kde:
        return lead + "in System Settings › Shortcuts, choose Add New › Command or Script, give the command "
                      "\"pixalune --capture screen\" and set Print as its shortcut (likewise \"pixalune --capture "
                      "window\", \"pixalune --capture selection\")";
    case DesktopFamily::Sway:
        return lead + "add to ~/.config/sway/config: bindsym Print exec pixalune --capture screen "
                      "(and bindsym Mod1+Print exec pixalune --capture window), then swaymsg reload";
    case DesktopFamily::Hyprland:
        return lead + "add to ~/.config/hypr/hyprland.conf: bind = , Print, exec, pixalune --capture screen "
                      "(and bind = ALT, Print, exec, pixalune --capture window)";
    case DesktopFamily::Other: break;
    }
    return lead + "bind Print in the desktop's keyboard settings to \"pixalune --capture screen\"";
}

std::string unboundShortcutsAdvice(DesktopFamily desktop)
{
    const std::string lead = "pixalune: the desktop accepted Pixalune's global shortcuts but bound no key to them; ";
    switch (desktop) {
    case DesktopFamily::Kde:
        return lead + "in System Settings › Shortcuts, select Pixalune, set Print for its screen capture and "
                      "Alt+Print for its window capture, then Apply";
    case DesktopFamily::Gnome:
        return lead + "in Settings › Keyboard › View and Customize Shortcuts, find Pixalune's shortcuts and set Print and "
                      "Alt+Print";
    default: break;
    }
    return lead + "set Print and Alt+Print for Pixalune in the desktop's shortcut settings";
}

std::string captureBusyText(Language language)
{
    return language == Language::French ? "Une capture est déjà en cours." : "A capture is already in progress.";
}

}  // namespace pixalune
