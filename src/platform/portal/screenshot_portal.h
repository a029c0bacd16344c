// Screen captures through the desktop's Screenshot portal, for the Wayland
// desktops (GNOME, KDE) that let no program copy the screen itself.
#pragma once

#include <QDBusConnection>
#include <QImage>
#include <chrono>

#include "i18n/language.h"
#include "i18n/portal_texts.h"

namespace pixalune {

class ScreenshotPortal {
public:
    // The bus connection is kept for the program's life, so that a capture costs
    // only the portal's own work.
    explicit ScreenshotPortal(QDBusConnection connection = QDBusConnection::sessionBus());

    // Whether a Screenshot portal is on the bus or can be started by it.
    bool available() const;

    // The whole desktop as the portal returns it; with `interactive` the portal lets
    // the user choose what to capture (a window, on GNOME). Throws Exception with a
    // text in `language` that says what went wrong and what to allow where. A
    // picture larger than `maxWidth` x `maxHeight` is refused unread. The user's
    // cancel, a stored refusal and a failure of the desktop each have their text.
    QImage capture(bool interactive, int maxWidth, int maxHeight, Language language);

    // How long a capture may wait for the portal's answer when no dialog of the
    // desktop can be on screen, and when one can (the user chooses a window, or the
    // desktop asks whether Pixalune may take screenshots): the user is waited for.
    void setTimeout(std::chrono::milliseconds timeout) { timeout_ = timeout; }
    void setQuestionTimeout(std::chrono::milliseconds timeout) { questionTimeout_ = timeout; }
    // From the call to the picture read, for the last capture that succeeded.
    std::chrono::microseconds lastLatency() const { return lastLatency_; }

private:
    QDBusConnection connection_;
    PortalFailure refusalKind(uint code) const;
    // The folder KDE's portal saves its picture into, by the XDG user folders.
    static bool picturesFolderExists();

    std::chrono::milliseconds timeout_{8000};
    std::chrono::milliseconds questionTimeout_{std::chrono::minutes(5)};
    std::chrono::microseconds lastLatency_{0};
};

}  // namespace pixalune
