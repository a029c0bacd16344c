// A platform whose windows are Qt's: what the program entry tells it about them.
#pragma once

#include <QWidget>

#include "platform/platform.h"
#include "platform/qt/bitmap_image.h"

namespace pixalune {

class QtPlatform : public Platform {
public:
    // The window the program's dialogs belong to (the main window). They block it
    // alone, so that the tray icon and the overlay still answer while one is open.
    // Without an owner a dialog blocks the whole program.
    virtual void setDialogOwner(QWidget* owner) = 0;

    void releaseIdleMemory() override
    {
        keptOpaqueCopy().release();
        Platform::releaseIdleMemory();
    }
};

}  // namespace pixalune
