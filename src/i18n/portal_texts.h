// What the program says when a desktop portal (the only way to capture or to
// have global keys on some Wayland desktops) cannot serve it, in the interface
// language: each text says what to allow and where.
#pragma once

#include <string>

#include "i18n/language.h"

namespace pixalune {

enum class PortalFailure {
    Refused,          // the user said no once and the desktop keeps that answer
    Cancelled,        // the user closed the desktop's dialog
    DesktopFailed,    // the desktop answered, but could not take the picture
    NoPicturesFolder, // the same, with the folder KDE's portal saves into missing
    NoPortal,         // no Screenshot portal on the session bus
    NoAnswer,         // the portal did not answer in time
    BadPicture,       // the returned file could not be used (see the detail)
    NoWindowCapture,  // no way to capture the window in front on this desktop
};

// `detail` completes BadPicture (see pictureProblemText), ignored otherwise.
std::string portalFailureText(PortalFailure failure, Language language, const std::string& detail = {});

enum class PortalPictureFault { NotLocal, Missing, NotRegular, TooLarge, NotPng, Truncated };
std::string pictureFaultText(PortalPictureFault fault, Language language);

// The descriptions shown by the desktop's shortcut settings.
std::string shortcutDescription(bool windowCapture, Language language);

}  // namespace pixalune
