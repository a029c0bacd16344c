// Which desktop the session names, and the way to bind the capture keys that the
// program gives for each.
#include <gtest/gtest.h>

#include <string>

#include "i18n/desktop_texts.h"

namespace pixalune {
namespace {

// Each case gives the session's desktop list as a colon-separated string. The expected family is
// the one of the first entry that matches a known name, ignoring case. "X-Cinnamon:KDE" gives Kde
// because the unknown first entry is passed over, and "sway:GNOME" gives Sway because sway comes
// first. "GNOMEX" is Other because a prefix does not match. An empty string or ":" holds no known
// entry and gives Other.
TEST(DesktopFamily, IsTheFirstKnownNameOfTheSessionsList_CaseIgnored)
{
    struct Case {
        const char* currentDesktop;
        DesktopFamily family;
    };
    const Case cases[] = {
        {"GNOME", DesktopFamily::Gnome},          {"ubuntu:GNOME", DesktopFamily::Gnome},
        {"GNOME-Classic:GNOME", DesktopFamily::Gnome}, {"KDE", DesktopFamily::Kde},
        {"kde", DesktopFamily::Kde},              {"sway", DesktopFamily::Sway},
        {"Hyprland", DesktopFamily::Hyprland},    {"XFCE", DesktopFamily::Other},
        {"", DesktopFamily::Other},               {"GNOMEX", DesktopFamily::Other},
        {"X-Cinnamon:KDE", DesktopFamily::Kde},   {"sway:GNOME", DesktopFamily::Sway},
        {":", DesktopFamily::Other},
    };
    for (const Case& c : cases) EXPECT_EQ(desktopFamilyOf(c.currentDesktop), c.family) << c.currentDesktop;
}

// A null pointer stands for an unset environment variable. With no desktop named, a set sway
// socket gives Sway and a set Hyprland instance gives Hyprland. Empty values count as unset, so a
// null desktop with two empty variables stays Other.
TEST(DesktopFamily, OfTheSession_IsTheNamedDesktopElseTheCompositorWhoseIpcVariableIsSet)
{
    struct Case {
        const char* currentDesktop;
        const char* swaySocket;
        const char* hyprlandInstance;
        DesktopFamily family;
    };
    const Case cases[] = {
        {nullptr, nullptr, nullptr, DesktopFamily::Other},
        {nullptr, "/run/user/1000/sway-ipc.1000.42.sock", nullptr, DesktopFamily::Sway},
        {"", "/run/user/1000/sway-ipc.1000.42.sock", nullptr, DesktopFamily::Sway},
        {nullptr, nullptr, "v0.40_1234", DesktopFamily::Hyprland},
        {nullptr, "", "", DesktopFamily::Other},
        // A named desktop wins over a compositor's socket left in the environment.
        {"GNOME", "/run/user/1000/sway-ipc.sock", nullptr, DesktopFamily::Gnome},
        {"KDE", nullptr, "v0.40_1234", DesktopFamily::Kde},
        {"XFCE", nullptr, nullptr, DesktopFamily::Other},
    };
    // The failure message prints "(unset)" for null pointers, because streaming a null char
    // pointer is undefined behaviour.
    for (const Case& c : cases)
        EXPECT_EQ(sessionDesktopFamily(c.currentDesktop, c.swaySocket, c.hyprlandInstance), c.family)
            << (c.currentDesktop ? c.currentDesktop : "(unset)") << " / " << (c.swaySocket ? c.swaySocket : "(unset)");
}

// Each family's advice must hold its own way of binding the key and no other desktop's syntax: the
// Sway text may not mention a settings path, and the others may not contain "bindsym". It must
// also be a single line that begins with the program's prefix.
TEST(CaptureBindingAdvice, NamesEachDesktopsOwnWay_AndNoOtherDesktopsSyntax)
{
    struct Case {
        DesktopFamily family;
        const char* must;
        const char* mustNot;
    };
    const Case cases[] = {
        {DesktopFamily::Gnome, "Settings › Keyboard › View and Customize Shortcuts › Custom Shortcuts", "bindsym"},
        {DesktopFamily::Kde, "System Settings › Shortcuts", "bindsym"},
        {DesktopFamily::Sway, "bindsym Print exec pixalune --capture screen", "Settings ›"},
        {DesktopFamily::Hyprland, "bind = , Print, exec, pixalune --capture screen", "bindsym"},
        {DesktopFamily::Other, "\"pixalune --capture screen\"", "bindsym"},
    };
    for (const Case& c : cases) {
        const std::string advice = captureBindingAdvice(c.family);
        SCOPED_TRACE(advice);
        EXPECT_NE(advice.find(c.must), std::string::npos);
        EXPECT_EQ(advice.find(c.mustNot), std::string::npos);
        EXPECT_EQ(advice.find('\n'), std::string::npos) << "one line on standard error";
        // rfind starting at position 0 can only match at index 0, so a result of 0 means the
        // advice begins with the prefix.
        EXPECT_EQ(advice.rfind("pixalune: ", 0), 0u);
    }
}

}  // namespace
}  // namespace pixalune
