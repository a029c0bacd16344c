// The program's global keys: pressed anywhere on the desktop, they start a capture.
#pragma once

#include <functional>

#include "platform/capture_command/capture_command.h"

namespace pixalune {

class Hotkeys {
public:
    virtual ~Hotkeys() = default;

    // Takes the capture keys, Print then Alt+Print, and delivers each press to
    // `receiver`, from the event loop. A key that cannot be had (another program
    // holds it) stays dead: the window says nothing of it, but the implementation
    // names it on standard error, and `refused` runs right after, for that key's command.
    // The keys deliver Screen (Print) and Window (Alt+Print) only.
    virtual void registerCaptureHotkeys(std::function<void(CaptureCommand)> receiver,
                                        std::function<void(CaptureCommand)> refused) = 0;
    // Gives the keys back; no press is delivered after this.
    virtual void unregisterCaptureHotkeys() = 0;
};

}  // namespace pixalune
