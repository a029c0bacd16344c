// The operating-system layer, one interface per service, each in its own header
// and free of Qt and of any window system. An implementation is a folder that
// implements these interfaces (x11/; the window tests use a fake one) and hands
// them out through a Platform, which the windows receive when they are made.
#pragma once

#include "i18n/language.h"
#include "platform/clipboard.h"
#include "platform/dialogs.h"
#include "platform/hotkeys.h"
#include "platform/printer.h"
#include "platform/process.h"
#include "platform/screen.h"
#include "platform/tray.h"
#include "platform/window_manager.h"

namespace pixalune {

class Platform {
public:
    virtual ~Platform() = default;

    virtual Screen& screen() = 0;
    virtual Clipboard& clipboard() = 0;
    virtual Hotkeys& hotkeys() = 0;
    virtual Tray& tray() = 0;
    virtual Dialogs& dialogs() = 0;
    virtual Printer& printer() = 0;
    virtual Process& process() = 0;
    virtual WindowManager& windowManager() = 0;
    // The language the platform's own messages and the desktop's shortcut settings
    // use, from the start-up and after each switch.
    virtual void setInterfaceLanguage(Language) {}
    // Gives back the memory the platform keeps for the next capture or paste (the
    // screen's spare buffers, the copy a paste is written from); the clipboard's and
    // the held picture's pixels stay.
    virtual void releaseIdleMemory() { screen().releaseSpareBuffers(); }
};

}  // namespace pixalune
